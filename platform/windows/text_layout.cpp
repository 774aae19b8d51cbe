#include "platform/windows/text_layout.h"

#include <string_view>

#include "platform/strings/cp932.h"

namespace qx {

namespace {

// Printable ASCII other than the space: the letters of a word that is not broken.
bool IsAsciiWordChar(char32_t c) { return c > U' ' && c < 0x7F; }

// Characters that belong to the one before them: closing punctuation and brackets,
// small kana, the long-vowel mark, voiced and semi-voiced sound marks, iteration marks.
constexpr std::u32string_view kNoLineStart =
    U"、。，．・：；？！）〕］｝〉》」』】〙〗〟’”"
    U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶーゝゞヽヾ々〻゛゜\u3099\u309A"
    U"｡､｣･ｧｨｩｪｫｬｭｮｯｰﾞﾟ"
    U")]},.:;?!";
// Opening brackets and quotes, which belong to the character after them.
constexpr std::u32string_view kNoLineEnd = U"（〔［｛〈《「『【〘〖〝‘“｢([{";

enum class Rules { All, PunctuationOnly };

// Whether a line may end between chars[b - 1] and chars[b].
bool MayBreakBefore(const std::vector<Cp932Char>& chars, std::size_t b, Rules rules) {
    const char32_t before = chars[b - 1].unicode;
    const char32_t after = chars[b].unicode;
    if (kNoLineStart.find(after) != std::u32string_view::npos) return false;
    if (kNoLineEnd.find(before) != std::u32string_view::npos) return false;
    return rules == Rules::PunctuationOnly || !(IsAsciiWordChar(before) && IsAsciiWordChar(after));
}

// Where the line that starts at `start` ends, given that chars[start, fit) fit the
// width and chars[fit] does not: the last break within (start, fit] that keeps the
// rules, the word rule given up first, else `fit` itself.
std::size_t BreakWithin(const std::vector<Cp932Char>& chars, std::size_t start, std::size_t fit) {
    for (const Rules rules : {Rules::All, Rules::PunctuationOnly}) {
        for (std::size_t b = fit; b > start; --b) {
            if (MayBreakBefore(chars, b, rules)) return b;
        }
    }
    return fit;
}

// Wraps one line without breaks: chars[first, last).
void WrapLine(const std::vector<Cp932Char>& chars, std::size_t first, std::size_t last,
              std::size_t lineEnd, int width, std::vector<TextLine>& out) {
    if (first == last) {
        out.push_back({first < chars.size() ? chars[first].offset : lineEnd, lineEnd});
        return;
    }
    std::size_t start = first;
    while (start < last) {
        int used = 0;
        std::size_t i = start;
        while (i < last && (i == start || used + chars[i].width <= width)) {
            used += chars[i].width;
            ++i;
        }
        if (i < last) i = BreakWithin(chars, start, i);
        const std::size_t endByte = i < last ? chars[i].offset : lineEnd;
        out.push_back({chars[start].offset, endByte});
        start = i;
    }
}

}  // namespace

std::vector<TextLine> WrapText(std::string_view text, int width) {
    if (width < 1) width = 1;
    const std::vector<Cp932Char> chars = SplitCp932(text);
    std::vector<TextLine> out;
    std::size_t first = 0;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        const bool atEnd = i == chars.size();
        const char32_t c = atEnd ? 0 : chars[i].unicode;
        if (!atEnd && c != U'\r' && c != U'\n') continue;
        const std::size_t lineEnd = atEnd ? text.size() : chars[i].offset;
        WrapLine(chars, first, i, lineEnd, width, out);
        if (atEnd) break;
        if (c == U'\r' && i + 1 < chars.size() && chars[i + 1].unicode == U'\n') ++i;
        first = i + 1;
        if (first == chars.size()) {
            out.push_back({text.size(), text.size()});
            break;
        }
    }
    if (out.empty()) out.push_back({0, 0});
    return out;
}

int TextWidth(std::string_view text) {
    int width = 0;
    for (const Cp932Char& c : SplitCp932(text)) width += c.width;
    return width;
}

MnemonicText ParseMnemonic(std::string_view text) {
    MnemonicText out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (IsCp932LeadByte(b) && i + 1 < text.size()) {
            out.text.append(text.substr(i, 2));
            ++i;
            continue;
        }
        if (b != '&' || i + 1 >= text.size()) {
            out.text += static_cast<char>(b);
            continue;
        }
        const char next = text[i + 1];
        if (next == '&') {
            out.text += '&';
            ++i;
            continue;
        }
        if (out.underline == std::string::npos) {
            out.underline = out.text.size();
            if ((next >= 'a' && next <= 'z')) out.key = static_cast<char>(next - 'a' + 'A');
            else if ((next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9')) out.key = next;
        }
    }
    return out;
}

}  // namespace qx
