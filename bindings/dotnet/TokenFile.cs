// tokenfile for .NET: the library's UTF-8 calls, so that no marshalling
// depends on the width of the platform's wchar_t.

using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

namespace TokenFile
{
    internal static class Native
    {
        // "tokenfile": tokenfile.dll on Windows, libtokenfile.so from a NuGet
        // package's runtimes/linux-x64/native/ under .NET; under Mono the
        // assembly's .dll.config maps it to libtokenfile.so.1, the name the
        // Linux runtime package installs.
        private const string Library = "tokenfile";

        // StdCall is the 32-bit DLL's convention and the only one elsewhere.
        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        internal static extern int openFileHandleUtf8(byte[] fileName, byte[] encoding, out int handle);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        internal static extern int closeFileHandle(int handle);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        internal static extern int getLineUtf8(int handle, byte[] buffer, int size);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        internal static extern int getInt(int handle, out int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        internal static extern int getDouble(int handle, out double value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        internal static extern int lastErrorMessageUtf8(byte[] buffer, int size);

        // A NUL-terminated UTF-8 string; null stays null.
        internal static byte[] Utf8(string text)
        {
            if (text == null)
            {
                return null;
            }
            byte[] bytes = new byte[Encoding.UTF8.GetByteCount(text) + 1];
            Encoding.UTF8.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }

        internal static string Text(byte[] buffer)
        {
            int length = Array.IndexOf(buffer, (byte)0);
            return Encoding.UTF8.GetString(buffer, 0, length < 0 ? buffer.Length : length);
        }

        // At most 4048 characters, four bytes each, and the terminator.
        internal static string LastMessage()
        {
            byte[] buffer = new byte[16193];
            lastErrorMessageUtf8(buffer, buffer.Length);
            return Text(buffer);
        }
    }

    /// <summary>A text file read line by line and token by token.</summary>
    public sealed class TokenFile : IDisposable
    {
        private const int PieceBytes = 64 * 1024;
        private int handle;
        private readonly byte[] piece = new byte[PieceBytes];

        private TokenFile(int handle)
        {
            this.handle = handle;
        }

        /// <summary>The message of the library's last failure.</summary>
        public static string LastErrorMessage
        {
            get { return Native.LastMessage(); }
        }

        /// <summary>Opens <paramref name="path"/>; <paramref name="encoding"/>
        /// ("utf-8", "utf-16", "latin-1", ...) names the file's encoding, which a
        /// byte-order mark decides when it is null.</summary>
        /// <exception cref="FileNotFoundException">the file did not open</exception>
        /// <exception cref="ArgumentException">an unknown encoding</exception>
        public static TokenFile Open(string path, string encoding = null)
        {
            int handle;
            if (Native.openFileHandleUtf8(Native.Utf8(path ?? ""), Native.Utf8(encoding), out handle) != 1)
            {
                string message = Native.LastMessage();
                if (message.StartsWith("Unknown encoding", StringComparison.Ordinal))
                {
                    throw new ArgumentException(message, "encoding");
                }
                throw new FileNotFoundException(message, path);
            }
            return new TokenFile(handle);
        }

        private void CheckOpen()
        {
            if (handle < 0)
            {
                throw new ObjectDisposedException("TokenFile");
            }
        }

        /// <summary>The next line with its line feed (none on a last line
        /// without one); null at the end of the file.</summary>
        public string ReadLine()
        {
            CheckOpen();
            MemoryStream line = null;
            for (;;)
            {
                if (Native.getLineUtf8(handle, piece, piece.Length) != 1)
                {
                    break;
                }
                int length = Array.IndexOf(piece, (byte)0);
                if (line == null)
                {
                    line = new MemoryStream();
                }
                line.Write(piece, 0, length);
                // A piece ends short of the room (by more than a character's
                // bytes) only at the end of the file.
                if (length == 0 || piece[length - 1] == (byte)'\n' || length < PieceBytes - 4)
                {
                    break;
                }
            }
            return line == null ? null : Encoding.UTF8.GetString(line.ToArray());
        }

        /// <exception cref="FormatException">no digit where the number starts</exception>
        /// <exception cref="EndOfStreamException">the end of the file</exception>
        public int ReadInt()
        {
            CheckOpen();
            int value;
            if (Native.getInt(handle, out value) != 1)
            {
                throw NumberFailure();
            }
            return value;
        }

        /// <exception cref="FormatException">no digit or '.' where the number starts</exception>
        /// <exception cref="EndOfStreamException">the end of the file</exception>
        public double ReadDouble()
        {
            CheckOpen();
            double value;
            if (Native.getDouble(handle, out value) != 1)
            {
                throw NumberFailure();
            }
            return value;
        }

        private static Exception NumberFailure()
        {
            string message = Native.LastMessage();
            if (message == "error reading file")
            {
                return new EndOfStreamException(message);
            }
            return new FormatException(message);
        }

        public void Dispose()
        {
            if (handle >= 0)
            {
                Native.closeFileHandle(handle);
                handle = -1;
            }
        }
    }
}
