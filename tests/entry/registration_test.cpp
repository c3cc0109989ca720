/*
 * Runs the probe program through a pipe, gathers what it prints and compares it with the exact
 * expected lines, in which the unload hooks answer in reverse of the order they were added.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace {

TEST(Entry, LibraryIsRegisteredWhileLoaded) { EXPECT_TRUE(AfxIsExtensionModuleRegistered()); }

TEST(Entry, HooksRunAfterRegistrationAndBeforeUnregistration)
{
    std::FILE *probe = ::popen(QDB_MODULE_PROBE, "r");
    ASSERT_NE(probe, nullptr);
    std::string output;
    char line[256];
    while (std::fgets(line, sizeof line, probe) != nullptr)
        output += line;
    // pclose waits for the probe to end and gives its exit status, so a crash during unloading
    // fails here.
    ASSERT_EQ(::pclose(probe), 0) << output;
    EXPECT_EQ(output, "load first registered=1\n"
                      "main registered=1\n"
                      "load second registered=1\n"
                      "unload second registered=1\n"
                      "unload first registered=1\n");
}

} // namespace
