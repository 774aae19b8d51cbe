// Line breaking of wrapped texts: the messages and terms text as the dialogs wrap
// them, Japanese punctuation, kana and brackets, ASCII words, line breaks, and what
// happens when a rule cannot be kept.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/strings/cp932.h"
#include "platform/testing/dialog_harness.h"
#include "platform/windows/message_box.h"
#include "platform/windows/text_layout.h"

namespace qx {
namespace {

// The lines of `utf8` wrapped at `width`, each back in UTF-8.
std::vector<std::string> Wrapped(const std::string& utf8, int width) {
    const std::string text = Sjis(utf8);
    std::vector<std::string> lines;
    for (const TextLine& l : WrapText(text, width)) lines.push_back(Cp932ToUtf8(text.substr(l.begin, l.end - l.begin)));
    return lines;
}

// The edit box of the terms text: 57 columns beside its scroll bar.
constexpr int kTermsColumns = 57;

struct BreakCase {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> lines;
};

TEST(LineBreakingTest, BreaksWhereJapaneseTextAllows) {
    const BreakCase cases[] = {
        // The texts as the program shows them.
        {"confirmation at 60 columns: the voiced mark stays with its kana",
         "\"QX210-NODE\"のQX210-NODEにファームウェアをﾀﾞｳﾝﾛｰﾄﾞします。よろしいですか？", MessageBoxTextColumns(60),
         {"\"QX210-NODE\"のQX210-NODEにファームウェアをﾀﾞｳﾝﾛｰ", "ﾄﾞします。よろしいですか？"}},
        {"failure 70002 at 80 columns: the full stop stays on its line",
         "\"QX210-NODE\"のQX210-NODEへのﾌｧｰﾑｳｪｱのﾀﾞｳﾝﾛｰﾄﾞに失敗しました。（ｴﾗｰ番号：70002）",
         MessageBoxTextColumns(80),
         {"\"QX210-NODE\"のQX210-NODEへのﾌｧｰﾑｳｪｱのﾀﾞｳﾝﾛｰﾄﾞに失敗しまし", "た。（ｴﾗｰ番号：70002）"}},
        {"terms: no line of a lone full stop",
         "　ａ．本ソフトウェアの全部または一部を複製すること。ただし、バックアップの目的で一部に限り複製する場合を除きます。",
         kTermsColumns,
         {"　ａ．本ソフトウェアの全部または一部を複製すること。ただ", "し、バックアップの目的で一部に限り複製する場合を除きま",
          "す。"}},
        {"terms: no line starts with a comma",
         "　ｅ．本ソフトウェアをネットワークを通じて第三者に配布し、または公衆に送信すること。", kTermsColumns,
         {"　ｅ．本ソフトウェアをネットワークを通じて第三者に配布", "し、または公衆に送信すること。"}},

        // One rule at a time.
        {"small kana", "あいうえっお", 8, {"あいう", "えっお"}},
        {"long-vowel mark after a small kana", "コンピューター", 8, {"コン", "ピュー", "ター"}},
        {"opening bracket", "あいう「えお」", 8, {"あいう", "「えお」"}},
        {"half-width voiced marks", "ｶﾞｷﾞｸﾞ", 3, {"ｶﾞ", "ｷﾞ", "ｸﾞ"}},
        {"half-width brackets and full stop", "ｱｲｳ｢ｴｵ｣｡", 4, {"ｱｲｳ", "｢ｴ", "ｵ｣｡"}},
        {"ASCII words break after a space", "hello world", 8, {"hello ", "world"}},
        {"an ASCII word is kept whole beside Japanese", "本ｿﾌﾄはversion1.02です", 12,
         {"本ｿﾌﾄは", "version1.02", "です"}},
        {"CR LF, lone CR and lone LF", "ab\r\ncd\ref\n\ngh\r\n", 10, {"ab", "cd", "ef", "", "gh", ""}},
        {"empty text", "", 10, {""}},

        // When the rules cannot all be kept, nothing is lost or hidden.
        {"a word longer than the line is cut at the width", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a word after Japanese moves down, then is cut", "あabcdefgh", 4, {"あ", "abcd", "efgh"}},
        {"a line that would otherwise be empty", "あ。", 2, {"あ", "。"}},
        {"a run of marks longer than the line", "ーーーーー", 4, {"ーー", "ーー", "ー"}},
        {"a character wider than the line", "漢字", 1, {"漢", "字"}},
    };
    for (const BreakCase& c : cases) {
        EXPECT_EQ(Wrapped(c.text, c.width), c.lines) << c.name << " (width " << c.width << ")";
    }
}

// Whatever the width, the lines together are the text: nothing lost, nothing repeated,
// no line empty but where the text has an empty line, none wider than the width unless
// it is one character.
TEST(LineBreakingTest, EveryWidthKeepsEveryCharacter) {
    const std::string text = Sjis(
        "「ﾀﾞｳﾝﾛｰﾄﾞ」は、ｺﾝﾋﾟｭｰﾀｰ（QX210-NODE）へ送ります。。。ーーっっ（（（abc def,ghi）｡｢ｱ｣ﾞﾟ 本");
    for (int width = 1; width <= 40; ++width) {
        std::string joined;
        for (const TextLine& l : WrapText(text, width)) {
            const std::string_view line = std::string_view(text).substr(l.begin, l.end - l.begin);
            ASSERT_EQ(l.begin, joined.size()) << "width " << width;
            ASSERT_FALSE(line.empty()) << "width " << width;
            EXPECT_TRUE(DisplayWidth(line) <= width || SplitCp932(line).size() == 1) << "width " << width;
            joined += line;
        }
        EXPECT_EQ(joined, text) << "width " << width;
    }
}

}  // namespace
}  // namespace qx
