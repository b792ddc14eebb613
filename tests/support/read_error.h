#pragma once
// The checks that bytes which do not decode end a file as a read error, the
// same for every decoding the stream follows.

#include <string>

namespace tokenfile::testing {

// `bytes` that the current decoding rejects, placed after a first line and
// the start of a second (and followed by more text unless `endTheFile`):
// - getLine delivers the text before them, then fails, again on the next
//   call, and records no message;
// - the token readers take them as the end of the file: the call that meets
//   them finds no number, every later one fails with the read error's
//   message;
// - the stream itself has its error indicator set, and unless the bytes end
//   the file, not its end-of-file one.
void expectReadErrorAt(const std::string& bytes, bool endTheFile);

} // namespace tokenfile::testing
