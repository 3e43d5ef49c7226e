// Runs the built qelvan as a user does and captures what it writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qeltool {

struct RunResult {
    int status = -1;
    std::string out;  // stdout, with "\r\n" turned into "\n"
    std::string err;  // stderr, likewise
};

// The folder of this test program; the tool and the sample catalogue's
// copy (tool-data/sample/receiver.ini) are there.
std::filesystem::path ProgramFolder();

// The sample catalogue's folder.
std::filesystem::path SampleFolder();

// A captured output file's text, with "\r\n" turned into "\n".
std::string ReadOutput(const std::filesystem::path& file);

// Runs qelvan with these arguments.
RunResult RunTool(const std::vector<std::string>& args);

// Runs qelvan with these arguments and its standard input read from input.
RunResult RunToolWithInput(const std::vector<std::string>& args, const std::filesystem::path& input);

#ifndef _WIN32
// Starts qelvan with these arguments, its output going to the files out and
// err, and returns its process id (-1 when it cannot start) at once. With
// openFiles, the process may open no more files than that (its hard limit).
int StartTool(const std::vector<std::string>& args, const std::filesystem::path& out,
              const std::filesystem::path& err, unsigned long openFiles = 0);
#endif

// Runs qelvan with the library it loads copied into folder, as an
// installation lays them out, so that the library looks for receiver.ini
// there.
RunResult RunToolWithLibraryIn(const std::filesystem::path& folder,
                               const std::vector<std::string>& args);

// Where the library, loaded from the build tree, looks first for
// receiver.ini (the configuration folder); empty when nothing names one.
std::string ConfigFileOfBuild();

}  // namespace qeltool
