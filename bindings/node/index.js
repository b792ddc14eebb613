'use strict';
// tokenfile for Node: the library's UTF-8 calls through koffi, so that no
// string depends on the width of the platform's wchar_t.

const koffi = require('koffi');
const os = require('os');
const path = require('path');

// The name the system's loader finds the library by: the runtime package
// installs only the SONAME link on Linux, libtokenfile.so.1.
function defaultLibraryName() {
  switch (os.platform()) {
    case 'win32': return 'tokenfile.dll';
    case 'darwin': return 'libtokenfile.1.dylib';
    default: return 'libtokenfile.so.1';
  }
}

let calls = null;

// Loads the library once: TOKENFILE_LIBRARY names it when set (a path or a
// name), else the platform's own name.
function library() {
  if (calls !== null) {
    return calls;
  }
  const lib = koffi.load(process.env.TOKENFILE_LIBRARY || defaultLibraryName());
  // __stdcall on 32-bit Windows; koffi ignores it elsewhere.
  const call = (declaration) => lib.func('__stdcall', ...declaration);
  calls = {
    open: call(['openFileHandleUtf8', 'int32_t', ['str', 'str', koffi.out(koffi.pointer('int32_t'))]]),
    close: call(['closeFileHandle', 'int32_t', ['int32_t']]),
    getLine: call(['getLineUtf8', 'int32_t', ['int32_t', koffi.out(koffi.pointer('uint8_t')), 'int32_t']]),
    getInt: call(['getInt', 'int32_t', ['int32_t', koffi.out(koffi.pointer('int32_t'))]]),
    getDouble: call(['getDouble', 'int32_t', ['int32_t', koffi.out(koffi.pointer('double'))]]),
    message: call(['lastErrorMessageUtf8', 'int32_t', [koffi.out(koffi.pointer('uint8_t')), 'int32_t']]),
  };
  return calls;
}

// The message of the last failure: at most 4048 characters, 16193 bytes.
const messageBytes = 16193;

function lastMessage() {
  const buffer = Buffer.alloc(messageBytes);
  library().message(buffer, buffer.length);
  return buffer.toString('utf8', 0, buffer.indexOf(0));
}

// An Error carrying the library's message and a code: ENOENT for an open
// that failed, EOF at the end of the file, EFORMAT where a number should
// start, EBADF for a closed file.
function failure(code) {
  const error = new Error(lastMessage());
  error.code = code;
  return error;
}

const pieceBytes = 64 * 1024;

class TokenFile {
  constructor(handle) {
    this.handle = handle;
    this.piece = Buffer.alloc(pieceBytes);
  }

  checkOpen() {
    if (this.handle < 0) {
      const error = new Error('the file is closed');
      error.code = 'EBADF';
      throw error;
    }
  }

  // The next line with its line feed (none on a last line without one);
  // null at the end of the file. Pieces of a long line are joined.
  readLine() {
    this.checkOpen();
    const pieces = [];
    for (;;) {
      if (library().getLine(this.handle, this.piece, this.piece.length) !== 1) {
        break;
      }
      const length = this.piece.indexOf(0);
      pieces.push(Buffer.from(this.piece.subarray(0, length)));
      if (length === 0 || this.piece[length - 1] === 0x0a || length < this.piece.length - 4) {
        break;
      }
    }
    return pieces.length === 0 ? null : Buffer.concat(pieces).toString('utf8');
  }

  readNumber(read, type) {
    this.checkOpen();
    const value = [0];
    if (read(this.handle, value) !== 1) {
      const message = lastMessage();
      throw failure(message === 'error reading file' ? 'EOF' : 'EFORMAT');
    }
    return value[0];
  }

  readInt() {
    return this.readNumber(library().getInt);
  }

  readDouble() {
    return this.readNumber(library().getDouble);
  }

  close() {
    if (this.handle >= 0) {
      library().close(this.handle);
      this.handle = -1;
    }
  }
}

// Opens `name` for reading; `encoding` ("utf-8", "utf-16", "latin-1", ...)
// names the file's encoding, which a byte-order mark decides otherwise.
function open(name, encoding = null) {
  const handle = [-1];
  if (library().open(String(name), encoding, handle) !== 1) {
    throw failure(/^Unknown encoding/.test(lastMessage()) ? 'EINVAL' : 'ENOENT');
  }
  return new TokenFile(handle[0]);
}

module.exports = { open, TokenFile, lastMessage, defaultLibraryName };
