#include "Runtime/Utilities/ShaderFogPatch.h"

#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
    const char kVertexHeader[] = "uniform highp vec4 _fenra_FogParams;\nvarying lowp float _fenra_FogVar;\n";
    const char kFragmentHeader[] = "uniform lowp vec4 _fenra_FogColor;\nvarying lowp float _fenra_FogVar;\n";
    // At file scope, so writes from helper functions and from any block of main reach it.
    const char kColorDeclaration[] = "lowp vec4 _patchFragColor;\n";
    const char kColorName[] = "_patchFragColor";
    const char kFogMix[] = "_patchFragColor.rgb = mix (_fenra_FogColor.rgb, _patchFragColor.rgb, _fenra_FogVar); ";

    const char* VertexFogCode(int fogMode)
    {
        switch (fogMode)
        {
            case 3:
                return "  float _patchFog = _fenra_FogParams.x * gl_Position.z;\n"
                       "  _patchFog = _patchFog * _patchFog;\n"
                       "  _fenra_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
            case 2:
                return "  float _patchFog = _fenra_FogParams.y * gl_Position.z;\n"
                       "  _fenra_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
            case 1:
                return "  _fenra_FogVar = clamp (_fenra_FogParams.z * gl_Position.z + _fenra_FogParams.w, 0.0, 1.0);\n";
            default:
                return "";
        }
    }

    // Just past the statement that contains pos: past the next ";" and the line breaks after it. npos when that
    // runs to the end of the text.
    size_t StatementEnd(const std::string& text, size_t pos)
    {
        size_t end = text.find(';', pos);
        if (end == std::string::npos)
            return std::string::npos;
        ++end;
        while (end < text.size() && (text[end] == '\r' || text[end] == '\n'))
            ++end;
        return end < text.size() ? end : std::string::npos;
    }

    bool IsIdentifierChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    bool IsSpace(char c)
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    // Which characters are program text rather than comment.
    std::vector<bool> CodeMask(const std::string& text)
    {
        std::vector<bool> code(text.size(), true);
        size_t i = 0;
        while (i < text.size())
        {
            if (text.compare(i, 2, "//") == 0)
            {
                const size_t end = std::min(text.find('\n', i), text.size());
                std::fill(code.begin() + i, code.begin() + end, false);
                i = end;
            }
            else if (text.compare(i, 2, "/*") == 0)
            {
                size_t end = text.find("*/", i + 2);
                end = end == std::string::npos ? text.size() : end + 2;
                std::fill(code.begin() + i, code.begin() + end, false);
                i = end;
            }
            else
                ++i;
        }
        return code;
    }

    class CodeScanner
    {
    public:
        explicit CodeScanner(const std::string& text) : m_Text(text), m_Code(CodeMask(text)) {}

        // The next program character at or after pos that is not white space; npos at the end.
        size_t NextToken(size_t pos) const
        {
            for (; pos < m_Text.size(); ++pos)
            {
                if (m_Code[pos] && !IsSpace(m_Text[pos]))
                    return pos;
            }
            return std::string::npos;
        }

        // The next occurrence of the word in program text, from pos up to limit; npos when there is none.
        size_t FindWord(const char* word, size_t pos, size_t limit) const
        {
            const size_t length = std::strlen(word);
            for (pos = m_Text.find(word, pos); pos != std::string::npos && pos < limit;
                 pos = m_Text.find(word, pos + 1))
            {
                const bool startsWord = pos == 0 || !IsIdentifierChar(m_Text[pos - 1]);
                const bool endsWord = pos + length >= m_Text.size() || !IsIdentifierChar(m_Text[pos + length]);
                if (m_Code[pos] && startsWord && endsWord)
                    return pos;
            }
            return std::string::npos;
        }

        // The position of the bracket that closes the one at open; npos when it is never closed.
        size_t MatchingBracket(size_t open) const
        {
            const char opening = m_Text[open];
            const char closing = opening == '(' ? ')' : '}';
            int depth = 0;
            for (size_t i = open; i < m_Text.size(); ++i)
            {
                if (!m_Code[i])
                    continue;
                if (m_Text[i] == opening)
                    ++depth;
                else if (m_Text[i] == closing && --depth == 0)
                    return i;
            }
            return std::string::npos;
        }

        size_t FindCode(char c, size_t pos) const
        {
            for (; pos < m_Text.size(); ++pos)
            {
                if (m_Code[pos] && m_Text[pos] == c)
                    return pos;
            }
            return std::string::npos;
        }

        // The braces of main's body: the definition, not a declaration.
        bool FindMainBody(size_t from, size_t& open, size_t& close) const
        {
            for (size_t name = FindWord("main", from, m_Text.size()); name != std::string::npos;
                 name = FindWord("main", name + 1, m_Text.size()))
            {
                const size_t parameters = NextToken(name + 4);
                if (parameters == std::string::npos || m_Text[parameters] != '(')
                    continue;
                const size_t parametersEnd = MatchingBracket(parameters);
                if (parametersEnd == std::string::npos)
                    return false;
                const size_t body = NextToken(parametersEnd + 1);
                if (body == std::string::npos || m_Text[body] != '{')
                    continue;
                open = body;
                close = MatchingBracket(body);
                return close != std::string::npos;
            }
            return false;
        }

    private:
        const std::string& m_Text;
        std::vector<bool> m_Code;
    };

    // Every way out of main: each return, and falling off the closing brace.
    struct MainExit
    {
        size_t at;
        size_t statementEnd; // just past the return's ";", or npos for the closing brace
    };

    bool FindMainExits(const CodeScanner& scanner, size_t from, std::vector<MainExit>& exits)
    {
        size_t bodyOpen, bodyClose;
        if (!scanner.FindMainBody(from, bodyOpen, bodyClose))
            return false;
        for (size_t r = scanner.FindWord("return", bodyOpen, bodyClose); r != std::string::npos;
             r = scanner.FindWord("return", r + 1, bodyClose))
        {
            const size_t semicolon = scanner.FindCode(';', r);
            if (semicolon == std::string::npos || semicolon > bodyClose)
                return false;
            exits.push_back({r, semicolon + 1});
        }
        exits.push_back({bodyClose, std::string::npos});
        return true;
    }

    // Puts code before every exit of main, back to front so earlier positions stay valid. A return gets braces
    // around the code and itself, so one that is the body of an if or a loop stays one statement and the code's
    // declarations stay local to it.
    void InsertAtMainExits(std::string& text, const std::vector<MainExit>& exits, const std::string& atClosingBrace,
                           const std::string& beforeReturn)
    {
        for (auto it = exits.rbegin(); it != exits.rend(); ++it)
        {
            if (it->statementEnd == std::string::npos)
                text.insert(it->at, atClosingBrace);
            else
            {
                text.insert(it->statementEnd, " }");
                text.insert(it->at, "{ " + beforeReturn + " ");
            }
        }
    }

    bool PatchVertex(std::string& text, int fogMode)
    {
        text.insert(0, kVertexHeader);
        const size_t headerLength = sizeof(kVertexHeader) - 1;
        const CodeScanner scanner(text);
        const size_t position = scanner.FindWord("gl_Position", headerLength, text.size());
        if (position == std::string::npos || StatementEnd(text, position) == std::string::npos)
            return false;
        // The fog factor comes from the position the program finally writes, whatever it wrote before: it is
        // computed where main ends.
        std::vector<MainExit> exits;
        if (!FindMainExits(scanner, headerLength, exits))
            return false;
        InsertAtMainExits(text, exits, VertexFogCode(fogMode), VertexFogCode(fogMode));
        return true;
    }

    bool PatchFragment(std::string& text)
    {
        text.insert(0, kFragmentHeader);
        const size_t headerLength = sizeof(kFragmentHeader) - 1;

        const char* output = "gl_FragData[0]";
        if (text.find(output, headerLength) == std::string::npos)
            output = "gl_FragColor";
        if (text.find(output, headerLength) == std::string::npos)
            return false;
        ReplaceString(text, output, kColorName, headerLength);

        const CodeScanner scanner(text);
        std::vector<MainExit> exits;
        if (!FindMainExits(scanner, headerLength, exits))
            return false;
        const std::string writeOutput = std::string(kFogMix) + output + " = " + kColorName + ";";
        InsertAtMainExits(text, exits, "  " + writeOutput + "\n", writeOutput);

        text.insert(headerLength, kColorDeclaration);
        return true;
    }
} // namespace

bool PatchShaderFog(std::string& vertexText, std::string& fragmentText, int fogMode)
{
    std::string vertex = vertexText;
    std::string fragment = fragmentText;
    if (!PatchVertex(vertex, fogMode) || !PatchFragment(fragment))
        return false;
    vertexText.swap(vertex);
    fragmentText.swap(fragment);
    return true;
}
