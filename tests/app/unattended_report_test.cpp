// What the mode without dialogs tells its caller: the JSON report, whatever bytes the
// router sent as its version, the progress lines on standard error, and the terms.
#include "app/unattended_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/progress_printer.h"
#include "app/terms_text.h"
#include "platform/system/resources.h"
#include "res/program_resources.h"

namespace qx {
namespace {

UnattendedReport Written() {
    UnattendedReport r;
    r.target = "router-7";
    r.address = 0x0500000A;  // 10.0.0.5 in network byte order
    r.routerVersion = "1.01";
    r.imageVersion = "1.02";
    r.result = 0;
    r.outcome = "written";
    r.message = "ﾀﾞｳﾝﾛｰﾄﾞは正常に終了しました。";
    r.bytes = 783578;
    r.blocks = 1531;
    r.resends = 2;
    r.durationSeconds = 5.04321;
    r.inDownloadMode = true;
    return r;
}

// No byte a terminal acts on: C0 controls, DEL and the C1 controls (U+0080..U+009F).
std::string ControlIn(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x20 || b == 0x7F) return "byte " + std::to_string(b) + " at " + std::to_string(i);
        if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)
            return "C1 control at " + std::to_string(i);
    }
    return "";
}

TEST(UnattendedReport, FieldsInOrderAsOneLine) {
    const std::string json = ReportJson(Written());
    ASSERT_TRUE(json.ends_with("}\n"));
    EXPECT_EQ(json.find('\n'), json.size() - 1);
    EXPECT_EQ(json,
              "{\"target\":\"router-7\",\"address\":\"10.0.0.5\",\"router_version\":\"1.01\",\"image_version\":\"1.02\","
              "\"result\":0,\"outcome\":\"written\",\"message\":\"ﾀﾞｳﾝﾛｰﾄﾞは正常に終了しました。\",\"bytes\":783578,"
              "\"blocks\":1531,\"resends\":2,\"duration_seconds\":5.043,\"in_download_mode\":true,\"exit_status\":0}\n");
    UnattendedReport early;  // ended before the router was known
    early.target = "r";
    early.outcome = "address_unknown";
    early.exitStatus = 1;
    const auto parsed = nlohmann::json::parse(ReportJson(early));
    EXPECT_TRUE(parsed["address"].is_null());
    EXPECT_TRUE(parsed["router_version"].is_null());
    EXPECT_TRUE(parsed["result"].is_null());
}

// The router's version comes from the network: whatever its bytes, the JSON parses,
// the version shows no control character, and its printable ASCII survives.
TEST(UnattendedReport, HostileVersionBytesNeverBreakTheJsonOrTheTerminal) {
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.02", "1.02"},
        {"\x1b[2J\x1b]0;owned\x07", "\xEF\xBF\xBD[2J\xEF\xBF\xBD]0;owned\xEF\xBF\xBD"},
        {"1.0\xC2\x9B" "31m", "1.0\xEF\xBF\xBD\xEF\xBF\xBD" "31m"},  // CSI as a C1 control
        {"\xFF\xFE\xFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},     // not UTF-8
        {"1.02\x7F\r\n", "1.02\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\"},\"exit_status\":0,\"x\":{\"", "\"},\"exit_status\":0,\"x\":{\""},  // stays a string
        {everyByte, ""},
    };
    for (const auto& [bytes, shown] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        UnattendedReport r = Written();
        r.routerVersion = bytes;
        const std::string line = ReportJson(r);
        EXPECT_EQ(ControlIn(line.substr(0, line.size() - 1)), "");
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(line));
        EXPECT_EQ(parsed.size(), 13u);
        EXPECT_EQ(parsed["exit_status"], 0);
        const std::string version = parsed["router_version"];
        EXPECT_EQ(ControlIn(version), "");
        EXPECT_EQ(version, PrintableVersion(bytes));
        if (!shown.empty()) {
            EXPECT_EQ(version, shown);
        }
    }
    EXPECT_EQ(PrintableVersion(everyByte).find_first_not_of(std::string(everyByte, 31, 95) + "\xEF\xBF\xBD"),
              std::string::npos);
}

// The target comes from the command line; a report that ends because it is refused
// still parses, whatever its bytes.
TEST(UnattendedReport, AnyTargetStaysValidJson) {
    UnattendedReport r;
    r.target = "bad\xFF\x1b" "name";
    r.outcome = "target_refused";
    r.exitStatus = 2;
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(ReportJson(r)));
    EXPECT_EQ(parsed["target"], "bad\xEF\xBF\xBD\x1b" "name");
}

std::string Printed(bool terminal, const std::vector<std::uint64_t>& steps, std::uint64_t total) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ProgressPrinter printer(out, terminal);
    for (std::uint64_t done : steps) printer.Show(done, total);
    printer.End();
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

// After every slice of 50 blocks of the 1,531: a line at each tenth, or one bar redrawn.
TEST(ProgressPrinter, ATenthAtATimeOrOneBar) {
    std::vector<std::uint64_t> slices;
    for (std::uint64_t done = 0; done < 1531; done += 50) slices.push_back(done);
    slices.push_back(1531);

    const std::string plain = Printed(false, slices, 1531);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = plain.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(plain.substr(at, end - at));
    ASSERT_EQ(lines.size(), 10u) << plain;
    EXPECT_EQ(lines.front(), "qx210-downloader: written 13% (200/1531 blocks)");
    EXPECT_EQ(lines.back(), "qx210-downloader: written 100% (1531/1531 blocks)");
    EXPECT_EQ(plain.find('\r'), std::string::npos);

    const std::string bar = Printed(true, slices, 1531);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\r'), static_cast<long>(slices.size()));
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\n'), 1);
    EXPECT_TRUE(bar.ends_with("\rqx210-downloader: [##############################] 100%  1531/1531 blocks\n"));
    EXPECT_EQ(ProgressBar(383, 1531), "[#######-----------------------]  25%  383/1531 blocks");
    EXPECT_EQ(ProgressBar(0, 1531), "[------------------------------]   0%  0/1531 blocks");

    EXPECT_EQ(Printed(true, {}, 1531), "");  // nothing shown, nothing to end
}

TEST(TermsOfUse, TheAgreementInUtf8WithLineFeeds) {
    const ScopedResourceDirectory resources(ProgramResources());
    const std::optional<std::string> terms = TermsOfUseUtf8();
    ASSERT_TRUE(terms.has_value());
    EXPECT_TRUE(terms->starts_with("本ソフトウェアをご使用になる前に"));
    EXPECT_EQ(terms->find('\r'), std::string::npos);
    EXPECT_TRUE(terms->ends_with("\n"));
    EXPECT_EQ(std::count(terms->begin(), terms->end(), '\n'), 29);  // 29 lines

    const ResourceEntry none[] = {{RT_STRING, 1, nullptr, 0}};
    const ScopedResourceDirectory without(none);
    EXPECT_FALSE(TermsOfUseUtf8().has_value());
}

}  // namespace
}  // namespace qx
