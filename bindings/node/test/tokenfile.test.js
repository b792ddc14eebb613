'use strict';
// The binding against the built library (TOKENFILE_LIBRARY names it).

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const tokenfile = require('..');

function scratch(name, bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tokenfile-node-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  return file;
}

test('a file whose name holds non-ASCII characters reads lines and numbers', () => {
  const file = scratch('grüße 日本 😀.txt', '12 3.25\nzweite Zeile: Grüße 😀\n' + 'x'.repeat(70000) + '\nend');
  const reader = tokenfile.open(file);
  try {
    assert.strictEqual(reader.readInt(), 12);
    assert.strictEqual(reader.readDouble(), 3.25);
    assert.strictEqual(reader.readLine(), 'zweite Zeile: Grüße 😀\n');
    assert.strictEqual(reader.readLine(), 'x'.repeat(70000) + '\n');
    assert.strictEqual(reader.readLine(), 'end');
    assert.strictEqual(reader.readLine(), null);
  } finally {
    reader.close();
  }
});

test('UTF-16 files read as text too', () => {
  const file = scratch('utf16.txt', Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('7 é😀\n', 'utf16le')]));
  const reader = tokenfile.open(file, 'utf-16');
  assert.strictEqual(reader.readInt(), 7);
  assert.strictEqual(reader.readLine(), 'é😀\n');
  reader.close();
});

test('failures are Errors with the library message and a code', () => {
  const missing = path.join(os.tmpdir(), 'no such file é.txt');
  assert.throws(() => tokenfile.open(missing),
                (e) => e.code === 'ENOENT' && e.message === `File "${missing}" could not be opened`);
  const file = scratch('numbers.txt', 'x 5');
  assert.throws(() => tokenfile.open(file, 'morse'), (e) => e.code === 'EINVAL' && e.message === 'Unknown encoding "morse"');
  const reader = tokenfile.open(file);
  assert.throws(() => reader.readInt(), (e) => e.code === 'EFORMAT' && e.message === 'Digit expected\n');
  assert.strictEqual(reader.readInt(), 5);
  assert.throws(() => reader.readInt(), (e) => e.code === 'EOF' && e.message === 'error reading file');
  reader.close();
  assert.throws(() => reader.readLine(), (e) => e.code === 'EBADF');
});
