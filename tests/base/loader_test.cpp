/*
 * Tests the plug-in loader from outside. Each test lays out a scratch plugin folder of built
 * fixture libraries or plain text files, runs the `loader_probe` program on it in a separate
 * process, and searches its printed output. `open_core_with` builds the folder and runs the probe.
 * `looked_in` and the `kNo` constants rebuild the exact error lines expected. `lines_starting`
 * pulls out the `MOD-` trace lines so the order of prerequisite checks, initialisation and
 * connections can be compared whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

// An entry is either a copy of a fixture or, when text is set, a file holding that text. The file
// name can differ from the fixture, as in "c.txt" or "mesh.SO", to test how names are matched.
struct PluginFile {
    const char* fixture;         // built test plug-in
    const char* file;            // its name in the plugin folder
    const char* text = nullptr;  // written as the file instead of a fixture
};

// Lays out a plugin folder and runs the loader on it in a fresh process
// started in the folder above it.
ProcessResult open_core_with(const std::vector<PluginFile>& plugins, bool with_folder = true,
                             std::string* plugin_folder = nullptr)
{
    ScratchFolder scratch;
    // Passing false leaves the folder absent, which must be reported the same way as an empty
    // folder.
    if (with_folder) make_folder(scratch / "plugin");
    for (const PluginFile& plugin : plugins) {
        const std::string path = scratch / ("plugin/" + std::string(plugin.file));
        if (plugin.text)
            write_file(path, plugin.text);
        else
            copy_file(std::string(ZR_FIXTURE_DIR) + "/" + plugin.fixture + ".so", path);
    }
    // Reported even when the folder was not made, so `looked_in` can still build the expected
    // hint.
    if (plugin_folder) *plugin_folder = scratch / "plugin";
    return run_process(std::string(ZR_FIXTURE_DIR) + "/loader_probe " + scratch.path());
}

// The line before the unbound modules' lines: where the plug-ins were looked for.
std::string looked_in(const std::string& plugin_folder)
{
    // Must match byte for byte, trailing newline included, because tests join it directly with the
    // `kNo` lines.
    return "ERROR: Plug-ins are looked for in " + plugin_folder +
           ": start the program from its own folder, as ./play.sh does\n";
}

// Lines of output that begin with prefix, in order.
std::vector<std::string> lines_starting(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on '\n'; a last line without a newline is still kept, and a trailing newline adds no
    // empty line because the loop stops when start reaches the size. For example,
    // "MOD-A\nx\nMOD-B" with prefix "MOD-" gives {"MOD-A", "MOD-B"}.
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        // A line shorter than the prefix compares unequal, so it is never taken.
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Only graphics, input and system get such a line, in this order; an unbound net or audio prints
// none, as the Trellis test shows.
const char* const kNoGraphics = "ERROR: No graphics module successfully bound\n";
const char* const kNoInput = "ERROR: No input module successfully bound\n";
const char* const kNoSystem = "ERROR: No system module successfully bound\n";

}  // namespace

TEST(Loader, EmptyOrMissingFolderBindsNothingAndSaysSo)
{
    for (bool with_folder : {true, false}) {
        std::string plugin_folder;
        const ProcessResult result = open_core_with({}, with_folder, &plugin_folder);
        ASSERT_EQ(result.exit_code, 0) << result.output;
        // Opening still succeeds with nothing loaded.
        EXPECT_NE(result.output.find("open true\ncount 0\n"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(looked_in(plugin_folder) + kNoGraphics + kNoInput + kNoSystem), std::string::npos)
            << result.output;
        // The hint is printed once, not once per unbound kind.
        EXPECT_EQ(count_of(result.output, "Plug-ins are looked for"), 1);
        EXPECT_NE(result.output.find("graphics unbound input unbound system unbound net unbound audio unbound"),
                  std::string::npos);
    }
}

TEST(Loader, LibraryMissingAnExportIsReleasedAndTakesNoId)
{
    // "c.txt" lacks the .so suffix, so it is skipped even though it is a working library, which
    // leaves a count of 1.
    const ProcessResult result = open_core_with({{"fx_five", "a_five.so"}, {"fx_mesh", "b_mesh.so"}, {"fx_mesh", "c.txt"}});
    EXPECT_NE(result.output.find("ERROR: Attempt to load module a_five.so failed\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("loading plugin: MOD-Five"), std::string::npos);
    EXPECT_NE(result.output.find("loading plugin: Mesh-Ferry\n"), std::string::npos);
    // Mesh-Ferry gets Id 0 because the failed library took none.
    EXPECT_NE(result.output.find("count 1\nplugin 0 Mesh-Ferry ModelImport\n"), std::string::npos) << result.output;
}

// Whatever stops a library from loading, the failure line is followed by the
// system loader's reason, so that a player can tell what to install or mend.
TEST(Loader, ALibraryThatCannotBeLoadedIsFollowedByTheLoadersReason)
{
    const std::string notes = "These are the release notes, not a library; " + std::string(64, '.') + "\n";
    const ProcessResult result = open_core_with({{"fx_five", "a_five.so"},
                                                 {"fx_needs_library", "b_needs.so"},
                                                 {nullptr, "c_notes.so", notes.c_str()},
                                                 {"fx_mesh", "d_mesh.so"}});
    // The reasons are the system dynamic loader's own text; paths begin "plugin/" because the
    // probe runs in the folder above.
    const struct {
        const char* file;
        std::string reason;
    } cases[] = {
        {"a_five.so", "plugin/a_five.so: undefined symbol: shutdown"},
        {"b_needs.so", "libfx_needed.so: cannot open shared object file: No such file or directory"},
        {"c_notes.so", "plugin/c_notes.so: invalid ELF header"},
    };
    for (const auto& c : cases)
        EXPECT_NE(result.output.find("ERROR: Attempt to load module " + std::string(c.file) + " failed\nERROR: " +
                                     c.reason + "\n"),
                  std::string::npos)
            << c.file << "\n" << result.output;
    // None of the three failures stops the next file from loading.
    EXPECT_NE(result.output.find("count 1\nplugin 0 Mesh-Ferry ModelImport\n"), std::string::npos) << result.output;
}

// The folder hint is for a program started from another folder, which finds
// no plug-in at all; a plug-in that was found and failed has its own lines.
TEST(Loader, TheFolderHintComesOnlyWhenTheFolderHoldsNoPlugIn)
{
    const std::string notes = "These are the release notes, not a library; " + std::string(64, '.') + "\n";
    const struct {
        const char* name;
        std::vector<PluginFile> plugins;
        bool hint;
    } cases[] = {
        {"a text file as a plug-in", {{nullptr, "trellis.so", notes.c_str()}}, false},
        {"a plug-in needing a library that is not there", {{"fx_needs_library", "trellis.so"}}, false},
        {"a plug-in lacking an export", {{"fx_five", "trellis.so"}}, false},
        {"a plug-in waiting for one that never comes", {{"fx_wirelink", "wirelink.so"}}, false},
        {"no plug-in among the files", {{nullptr, "readme.txt", notes.c_str()}}, true},
    };
    for (const auto& c : cases) {
        std::string plugin_folder;
        const ProcessResult result = open_core_with(c.plugins, true, &plugin_folder);
        // Without the hint, the three unbound lines must still appear together and in order.
        const std::string hint = c.hint ? looked_in(plugin_folder) : "";
        const std::string unbound = hint + kNoGraphics + kNoInput + kNoSystem;
        EXPECT_NE(result.output.find(unbound), std::string::npos) << c.name << "\n" << result.output;
        EXPECT_EQ(count_of(result.output, "Plug-ins are looked for"), c.hint ? 1 : 0) << c.name;
    }
}

TEST(Loader, SuffixIsMatchedWithoutRegardToCase)
{
    // The upper-case ".SO" still counts as a plug-in.
    const ProcessResult result = open_core_with({{"fx_mesh", "mesh.SO"}});
    EXPECT_NE(result.output.find("count 1\n"), std::string::npos) << result.output;
}

TEST(Loader, TrellisBeforeWirelinkBindsEverythingInTheFirstPass)
{
    const ProcessResult result = open_core_with({{"fx_trellis", "a_trellis.so"}, {"fx_wirelink", "b_wirelink.so"}});
    EXPECT_NE(result.output.find("graphics bound input bound system bound net bound audio unbound"), std::string::npos)
        << result.output;
    // Pass one binds all four kinds; pass two binds nothing and ends the loop.
    EXPECT_EQ(count_of(result.output, "MOD-Trellis: prereqs"), 2);
    EXPECT_EQ(count_of(result.output, "MOD-Wirelink: prereqs"), 2);
    // In pass one each plug-in is asked for its prerequisites, then initialised, then connected
    // for each kind it takes. Wirelink's prerequisites are already met after Trellis binds in the
    // same pass. In pass two both are only asked again.
    EXPECT_EQ(lines_starting(result.output, "MOD-"),
              (std::vector<std::string>{"MOD-Trellis: prereqs", "MOD-Trellis: initialize with parameters",
                                        "MOD-Trellis: connect GRAPHICS", "MOD-Trellis: connect INPUT",
                                        "MOD-Trellis: connect SYSTEM", "MOD-Wirelink: prereqs",
                                        "MOD-Wirelink: initialize with parameters", "MOD-Wirelink: connect NET",
                                        "MOD-Trellis: prereqs", "MOD-Wirelink: prereqs"}));
    EXPECT_EQ(result.output.find("ERROR: No"), std::string::npos);
    EXPECT_EQ(result.output.find("Plug-ins are looked for"), std::string::npos);
}

TEST(Loader, WirelinkBeforeTrellisWaitsOnePass)
{
    const ProcessResult result = open_core_with({{"fx_wirelink", "a_wirelink.so"}, {"fx_trellis", "b_trellis.so"}});
    EXPECT_NE(result.output.find("graphics bound input bound system bound net bound"), std::string::npos) << result.output;
    EXPECT_EQ(count_of(result.output, "MOD-Wirelink: prereqs"), 3);
    EXPECT_EQ(count_of(result.output, "MOD-Trellis: prereqs"), 3);
    const std::vector<std::string> connects = lines_starting(result.output, "MOD-");
    // Pass one: Wirelink's prerequisites fail and Trellis binds. Pass two: Wirelink binds and
    // Trellis is only asked. Pass three binds nothing and ends the loop, which gives three
    // prerequisite lines for each plug-in.
    const std::vector<std::string> expected = {"MOD-Wirelink: prereqs", "MOD-Trellis: prereqs",
                                               "MOD-Trellis: initialize with parameters", "MOD-Trellis: connect GRAPHICS",
                                               "MOD-Trellis: connect INPUT", "MOD-Trellis: connect SYSTEM",
                                               "MOD-Wirelink: prereqs", "MOD-Wirelink: initialize with parameters",
                                               "MOD-Wirelink: connect NET", "MOD-Trellis: prereqs",
                                               "MOD-Wirelink: prereqs", "MOD-Trellis: prereqs"};
    EXPECT_EQ(connects, expected);
}

TEST(Loader, PrerequisiteNeverMetLeavesThePluginLoadedAndUnbound)
{
    // `fx_orphan` has a prerequisite that nothing supplies. The plug-in still counts as loaded,
    // but it is never initialised.
    for (const char* fixture : {"fx_wirelink", "fx_orphan"}) {
        const ProcessResult result = open_core_with({{fixture, "net.so"}});
        EXPECT_NE(result.output.find("count 1\n"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("net unbound"), std::string::npos);
        EXPECT_EQ(result.output.find(": initialize"), std::string::npos);
        EXPECT_NE(result.output.find(std::string(kNoGraphics) + kNoInput + kNoSystem), std::string::npos);
    }
}

TEST(Loader, KindGoesToTheFirstPluginThatAcceptsIt)
{
    // Graphics is already taken by Trellis, so Second receives only audio.
    const ProcessResult result = open_core_with({{"fx_trellis", "a.so"}, {"fx_second", "b.so"}});
    EXPECT_NE(result.output.find("MOD-Trellis: connect GRAPHICS"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("MOD-Second: connect GRAPHICS"), std::string::npos);
    EXPECT_NE(result.output.find("MOD-Second: connect AUDIO"), std::string::npos);
    EXPECT_NE(result.output.find("audio bound"), std::string::npos);
}

TEST(Loader, PluginThatCannotHandOverATableLeavesTheKindForTheNext)
{
    const ProcessResult result = open_core_with({{"fx_broken", "a.so"}, {"fx_trellis", "b.so"}});
    EXPECT_NE(result.output.find("ERROR: Could not grab graphics interface from MOD-Broken\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("MOD-Trellis: connect GRAPHICS"), std::string::npos);
    // A failed hand-over binds nothing, so Broken is not tried again in a later pass.
    EXPECT_EQ(count_of(result.output, "Could not grab"), 1) << "opening ends: the failure is not a binding";
}

TEST(Loader, ModelImportLookupAndCalls)
{
    const ProcessResult result = open_core_with({{"fx_trellis", "a.so"}, {"fx_mesh", "b.so"}});
    // Mesh-Ferry has Id 1 here, behind Trellis at 0. FBX and "any" find it, and XYZ finds nothing.
    EXPECT_NE(result.output.find("first ModelImport FBX 1\nfirst ModelImport any 1\nfirst ModelImport XYZ -1\n"),
              std::string::npos)
        << result.output;
    // The importer is initialised only by the first call that reaches it.
    const size_t initialised = result.output.find("Mesh-Ferry: initialize");
    ASSERT_NE(initialised, std::string::npos);
    // Lookups alone do not initialise the importer.
    EXPECT_GT(initialised, result.output.find("first ModelImport XYZ"));
    EXPECT_NE(result.output.find("Mesh-Ferry: import_mesh_set cart.fbx\ncall import 7\n"), std::string::npos);
    EXPECT_NE(result.output.find("call missing 0\n"), std::string::npos);
}

TEST(Loader, InvalidIdsAreReportedAndNeverCalled)
{
    const ProcessResult result = open_core_with({{"fx_mesh", "a.so"}});
    // With one plug-in, both -1 and 1 fall outside the valid Ids and give "INVALID" as the name.
    EXPECT_NE(result.output.find("ERROR: Invalid plugin Id-1\nname -1 INVALID\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("ERROR: Invalid plugin Id1\npurpose past end INVALID\n"), std::string::npos);
    // Each query with a bad Id gives a neutral result (0 or null) and does not call the plug-in.
    EXPECT_NE(result.output.find("compatible -1 0\n"), std::string::npos);
    EXPECT_NE(result.output.find("function -1 null\n"), std::string::npos);
    EXPECT_NE(result.output.find("call -1 0\n"), std::string::npos);
}

TEST(Loader, UniquePointerKeepsTheFirstAndRefusesNull)
{
    const ProcessResult result = open_core_with({});
    // The first value, 42, is kept, and the later one comes back "null", as the probe reports.
    EXPECT_NE(result.output.find("unique 42 first\nunique 43 null\n"), std::string::npos) << result.output;
}
