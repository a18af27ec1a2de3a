/*
 * Writes the text to a unique temporary file, merges it with xrdb, and removes the file once xrdb
 * has exited, whatever its exit code.
 */
#include "x_resources.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "process.h"

namespace e2e {

void mergeXResources(const std::vector<std::string>& env, const std::string& text) {
    char path[] = "/tmp/tivorel-e2e-resources-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp");
    // Only mkstemp's unique name is needed, so the descriptor is closed and the file is reopened
    // as a stream.
    close(fd);
    std::ofstream(path) << text;
    Process xrdb({"xrdb", "-merge", path}, env);
    const int exit = xrdb.waitExit(5000);
    std::filesystem::remove(path);
    if (exit != 0) throw std::runtime_error("xrdb could not load the resources");
}

}  // namespace e2e
