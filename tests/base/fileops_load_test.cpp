// Saves of one file made at once by several programs on a machine busy with
// other work: a program may be stopped at any moment of its save, and
// another's clean-up of leftovers runs meanwhile.
#include <gtest/gtest.h>

#include "tests/base/save_support.h"
#include "tests/support/scratch.h"

TEST(FileOpsSaveUnderLoad, SavesOfOneFileByManyProgramsAtOnceAllComplete)
{
    ScratchFolder scratch;
    const std::string path = scratch / "zorblitRally.servers";
    BusyCores busy(2);
    testing::internal::CaptureStdout();
    const bool completed = all_saves_complete(path, 6, 300);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(completed);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp"));
}
