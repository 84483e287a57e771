// Saves of one file made at once by several programs on a machine busy with
// other work: a program may be stopped at any moment of its save, and
// another's clean-up of leftovers runs meanwhile.
#include <gtest/gtest.h>

#include "tests/base/save_support.h"
#include "tests/support/scratch.h"

TEST(FileOpsSaveUnderLoad, SavesOfOneFileByManyProgramsAtOnceAllComplete)
{
    ScratchFolder scratch;
    BusyCores busy(2);
    expect_all_saves_complete(scratch.path(), "zorblitRally.servers", 6, 300);
}
