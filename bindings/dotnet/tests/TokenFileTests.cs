// The binding against the built library, as a host of its own: each check
// prints its name, and the run ends with "N passed, N failed".

using System;
using System.IO;
using System.Text;

internal static class TokenFileTests
{
    private static int passed;
    private static int failed;

    private static void Check(string what, Action test)
    {
        try
        {
            test();
            passed++;
            Console.WriteLine("ok " + what);
        }
        catch (Exception e)
        {
            failed++;
            Console.WriteLine("FAILED " + what + ": " + e);
        }
    }

    private static void Equal<T>(T expected, T actual)
    {
        if (!Equals(expected, actual))
        {
            throw new Exception("expected <" + expected + ">, got <" + actual + ">");
        }
    }

    private static void Throws<E>(string message, Action call) where E : Exception
    {
        try
        {
            call();
        }
        catch (E e)
        {
            // The library's message first; the runtime may add its own.
            if (!e.Message.StartsWith(message, StringComparison.Ordinal))
            {
                throw new Exception("message <" + e.Message + ">, expected <" + message + ">");
            }
            return;
        }
        throw new Exception("no " + typeof(E).Name);
    }

    private static string Scratch(string name, byte[] bytes)
    {
        string folder = Path.Combine(Path.GetTempPath(), "tokenfile-dotnet-" + Guid.NewGuid().ToString("N"));
        Directory.CreateDirectory(folder);
        string file = Path.Combine(folder, name);
        File.WriteAllBytes(file, bytes);
        return file;
    }

    private static int Main()
    {
        Check("a file whose name holds non-ASCII characters reads lines and numbers", () =>
        {
            string longLine = new string('x', 70000);
            string file = Scratch("grüße 日本 😀.txt",
                                  Encoding.UTF8.GetBytes("12 3.25\nzweite Zeile: Grüße 😀\n" + longLine + "\nend"));
            using (TokenFile.TokenFile reader = TokenFile.TokenFile.Open(file))
            {
                Equal(12, reader.ReadInt());
                Equal(3.25, reader.ReadDouble());
                Equal("zweite Zeile: Grüße 😀\n", reader.ReadLine());
                Equal(longLine + "\n", reader.ReadLine());
                Equal("end", reader.ReadLine());
                Equal(null, reader.ReadLine());
            }
        });
        Check("UTF-16 files read as text too", () =>
        {
            byte[] text = Encoding.Unicode.GetBytes("7 é😀\n");
            byte[] bytes = new byte[text.Length + 2];
            bytes[0] = 0xFF;
            bytes[1] = 0xFE;
            text.CopyTo(bytes, 2);
            using (TokenFile.TokenFile reader = TokenFile.TokenFile.Open(Scratch("utf16.txt", bytes), "utf-16"))
            {
                Equal(7, reader.ReadInt());
                Equal("é😀\n", reader.ReadLine());
            }
        });
        Check("failures are .NET's own exceptions with the library's message", () =>
        {
            string missing = Path.Combine(Path.GetTempPath(), "no such file é.txt");
            Throws<FileNotFoundException>("File \"" + missing + "\" could not be opened",
                                          () => TokenFile.TokenFile.Open(missing));
            string file = Scratch("numbers.txt", Encoding.ASCII.GetBytes("x 5"));
            Throws<ArgumentException>("Unknown encoding \"morse\"",
                                      () => TokenFile.TokenFile.Open(file, "morse"));
            TokenFile.TokenFile reader = TokenFile.TokenFile.Open(file);
            Throws<FormatException>("Digit expected\n", () => reader.ReadInt());
            Equal(5, reader.ReadInt());
            Throws<EndOfStreamException>("error reading file", () => reader.ReadInt());
            reader.Dispose();
            Throws<ObjectDisposedException>("",
                                            () => reader.ReadLine());
        });
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
