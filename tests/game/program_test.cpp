// The real program, started with no plug-ins: it asks for or reads its window
// settings, then fails to find its modules and ends with exit code 1.
#include <gtest/gtest.h>

#include "tests/support/scratch.h"

namespace {

const char* const kResolutionQuestion = "Please specify the resolution you wish to run in.\n";
const char* const kFullscreenQuestion = "\nWould you like to run full screen? [y/n]\n";
const char* const kUnbound =
    "ERROR: No graphics module successfully bound\nERROR: No input module successfully bound\n"
    "ERROR: No system module successfully bound\n";

// A copy of the program and keelcore in a folder of their own, without plug-ins.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the program and keelcore are copied, with no plugin folder beside them, so every
        // start in these tests ends unable to bind a graphics, input or system module, which is
        // why the expected exit code is always 1.
        copy_file(std::string(ZR_GAME_DIR) + "/zorblitrally", scratch / "zorblitrally");
        copy_file(std::string(ZR_GAME_DIR) + "/libkeelcore.so", scratch / "libkeelcore.so");
    }
    ProcessResult start(const std::string& answers)
    {
        // The shell starts the program from the scratch folder, so the folder it is started from
        // and the folder it lives in are the same; answers is what the program is given to read.
        return run_process("cd '" + scratch.path() + "' && ./zorblitrally", answers);
    }
    // The tests expect the program to write this file under local beside itself, so it is read
    // from the scratch folder.
    std::string cfg() { return read_file(scratch / "local/zorblitrally.cfg"); }

    ScratchFolder scratch;
};

// Builds a byte string from byte values so that zero bytes stay in it, which a string literal
// would end at.
std::string bytes(std::initializer_list<unsigned char> values)
{
    return std::string(values.begin(), values.end());
}

}  // namespace

TEST_F(ProgramTest, FirstStartAsksWritesTheCfgAndReportsTheMissingModules)
{
    const ProcessResult result = start("0\ny\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find(kResolutionQuestion), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("type 0 to default to \"1024 768\".\n"), std::string::npos);
    EXPECT_NE(result.output.find(kFullscreenQuestion), std::string::npos);
    EXPECT_NE(result.output.find(kUnbound), std::string::npos);
    // The cfg is two little-endian 16-bit sizes and a fullscreen byte: answer 0 gives 1024 =
    // 0x0400 and 768 = 0x0300, stored as 00 04 00 03, and y gives 01.
    EXPECT_EQ(cfg(), bytes({0x00, 0x04, 0x00, 0x03, 0x01}));
}

TEST_F(ProgramTest, AnswersBecomeTheCfgBytes)
{
    const struct {
        std::string answers;
        std::string cfg;
    } cases[] = {
        {"800 600\nno\n", bytes({0x20, 0x03, 0x58, 0x02, 0x00})},
        {"0\nja\n", bytes({0x00, 0x04, 0x00, 0x03, 0x00})},
        {"0\nY\n", bytes({0x00, 0x04, 0x00, 0x03, 0x01})},
        {"0\nYes\n", bytes({0x00, 0x04, 0x00, 0x03, 0x01})},
        {"0\nYES\n", bytes({0x00, 0x04, 0x00, 0x03, 0x01})},
        // A word that is no number picks the default and is not read as a height.
        {"abc\ny\n", bytes({0x00, 0x04, 0x00, 0x03, 0x01})},
        // Out-of-range sizes and the end of input give the defaults.
        {"99999 600\ny\n", bytes({0x00, 0x04, 0x00, 0x03, 0x01})},
        {"-5 600\nn\n", bytes({0x00, 0x04, 0x00, 0x03, 0x00})},
        {"800\n", bytes({0x00, 0x04, 0x00, 0x03, 0x00})},
        {"", bytes({0x00, 0x04, 0x00, 0x03, 0x00})},
        {std::string(300, '9'), bytes({0x00, 0x04, 0x00, 0x03, 0x00})},
    };
    for (const auto& c : cases) {
        // Each case starts without a cfg; otherwise the program would read the previous case's
        // file and ask nothing, and the expected bytes would not change.
        remove((scratch / "local/zorblitrally.cfg").c_str());
        const ProcessResult result = start(c.answers);
        EXPECT_EQ(result.exit_code, 1) << c.answers;
        EXPECT_EQ(cfg(), c.cfg) << "answers: " << c.answers;
    }
}

TEST_F(ProgramTest, SecondStartAsksNothing)
{
    // The first start writes 800 = 0x0320 and 600 = 0x0258 windowed; the second, given no input,
    // must read those five bytes back rather than fall to the defaults.
    start("800 600\nno\n");
    const ProcessResult second = start("");
    EXPECT_EQ(second.output.find(kResolutionQuestion), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(kUnbound), std::string::npos);
    EXPECT_EQ(cfg(), bytes({0x20, 0x03, 0x58, 0x02, 0x00}));
}

TEST_F(ProgramTest, ShortCfgRunsTheDialogueAgain)
{
    make_folder(scratch / "local");
    // Three bytes are short of the five a full cfg holds, so the program asks again and overwrites
    // them with 640 = 0x0280 and 480 = 0x01E0.
    write_file(scratch / "local/zorblitrally.cfg", bytes({0x20, 0x03, 0x58}));
    const ProcessResult result = start("640 480\nn\n");
    EXPECT_NE(result.output.find(kResolutionQuestion), std::string::npos) << result.output;
    EXPECT_EQ(cfg(), bytes({0x80, 0x02, 0xE0, 0x01, 0x00}));
}

TEST_F(ProgramTest, StartedThroughThePathKeepsItsFilesBesideTheProgram)
{
    ScratchFolder elsewhere;
    // The program is found through PATH while the shell sits elsewhere, yet its cfg must land in
    // the scratch folder and no local folder may appear in the working folder.
    const ProcessResult result =
        run_process("cd '" + elsewhere.path() + "' && PATH='" + scratch.path() + "':$PATH zorblitrally", "0\nn\n");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_EQ(cfg(), bytes({0x00, 0x04, 0x00, 0x03, 0x00}));
    EXPECT_FALSE(file_exists(elsewhere / "local"));
}

TEST_F(ProgramTest, StartedFromAnotherFolderItNamesTheFolderItLookedInForPlugIns)
{
    ScratchFolder elsewhere;
    const ProcessResult result =
        run_process("cd '" + elsewhere.path() + "' && '" + scratch.path() + "/zorblitrally'", "0\nn\n");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    // The hint names the plugin folder under the working folder, followed directly by the
    // unbound-module lines.
    const std::string looked_in = "ERROR: Plug-ins are looked for in " + elsewhere.path() +
                                  "/plugin: start the program from its own folder, as ./play.sh does\n";
    EXPECT_NE(result.output.find(looked_in + kUnbound), std::string::npos) << result.output;
}

// The folder hint sends the player to where the program was started from;
// a plug-in found and failing in the program's own folder is another cause.
TEST_F(ProgramTest, APlugInThatFailsToLoadIsNamedWithoutTheFolderHint)
{
    make_folder(scratch / "plugin");
    // The file is named as a plugin but holds text, so loading it fails with the loader's own
    // message rather than a missing-file case.
    write_file(scratch / "plugin/trellis.so", "These are the release notes, not a library; " + std::string(64, '.'));
    const ProcessResult own = start("0\nn\n");
    EXPECT_EQ(own.exit_code, 1) << own.output;
    EXPECT_NE(own.output.find("ERROR: Attempt to load module trellis.so failed\n"
                              "ERROR: plugin/trellis.so: invalid ELF header\n" +
                              std::string(kUnbound)),
              std::string::npos)
        << own.output;
    // Started from its own folder, the program found the plugin folder, so the folder hint must
    // not be printed.
    EXPECT_EQ(own.output.find("Plug-ins are looked for"), std::string::npos) << own.output;

    ScratchFolder elsewhere;
    // From another folder the failing plugin is not seen at all, and the output falls back to the
    // folder hint.
    const ProcessResult other =
        run_process("cd '" + elsewhere.path() + "' && '" + scratch.path() + "/zorblitrally'", "0\nn\n");
    EXPECT_EQ(other.exit_code, 1) << other.output;
    EXPECT_NE(other.output.find("ERROR: Plug-ins are looked for in " + elsewhere.path() +
                                "/plugin: start the program from its own folder, as ./play.sh does\n" + kUnbound),
              std::string::npos)
        << other.output;
}
