using System;
using System.Text;
using FenraEngine;

namespace FenraPlayerTests
{
    // Posts a form (two text fields, one with a non-ASCII name, and a PNG) to the test server's /echo at the address
    // in FENRA_TEST_WEB_SERVER, then asks it for the file "latin1" as Latin-1 text. Prints "web echo: <hex of the
    // answer>", "web text: <hex of the text in UTF-8>" and "web header: <its content type>", then quits; "web error: <error>" and
    // quits when a request fails.
    public class WebFormProbe : MonoBehaviour
    {
        private WWW m_Post;
        private WWW m_Text;

        private void Start()
        {
            string server = Environment.GetEnvironmentVariable("FENRA_TEST_WEB_SERVER");
            WebFormBuilder form = new WebFormBuilder();
            form.AddTextField("greeting", "hello world");
            form.AddTextField("pr\u00e9nom", "\u00e9t\u00e9");
            form.AddBinaryField("picture", new byte[] { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x01 });
            m_Post = new WWW(server + "/echo", form);
            m_Text = new WWW(server + "/file?name=latin1&type=" + WWW.EscapeURL("text/plain; charset=iso-8859-1"));
        }

        private void Update()
        {
            if (!m_Post.isDone || !m_Text.isDone)
                return;
            if (m_Post.error != null || m_Text.error != null)
            {
                Print("web error: " + (m_Post.error ?? m_Text.error));
            }
            else
            {
                Print("web echo: " + Hex(m_Post.bytes));
                Print("web text: " + Hex(Encoding.UTF8.GetBytes(m_Text.text)));
                Print("web header: " + m_Text.responseHeaders["CONTENT-TYPE"]);
            }
            m_Post.Dispose();
            m_Text.Dispose();
            enabled = false;
            Application.Quit();
        }

        private static string Hex(byte[] bytes)
        {
            return BitConverter.ToString(bytes).Replace("-", "");
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }
}
