// Runs a Python script with numpy on named arrays of numbers and reads back the
// named arrays it writes: the independent computation a test compares with.
//
// The script is run as `python3 SCRIPT IN OUT ARGS...` with the folder of
// numpy_io.py on PYTHONPATH; it reads IN with numpy_io.read (a dict of float
// arrays) and writes OUT with numpy_io.write. Link kalvaro_numpy_oracle.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalvaro::numpy {

using Arrays = std::map<std::string, std::vector<double>>;

// Where the test scripts live (tests/dsp), for scripts beside numpy_io.py.
inline std::string Script(const std::string& name) {
  return std::string(KALVARO_NUMPY_SCRIPT_DIR) + "/" + name;
}

// Throws std::runtime_error with the script's output when it fails.
inline Arrays Run(const std::string& script, const Arrays& inputs,
                  const std::vector<std::string>& args = {}) {
  static std::atomic<int> counter{0};
  const auto dir = std::filesystem::temp_directory_path();
  const std::string stem =
      "kalvaro-numpy-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  const auto in = dir / (stem + ".in");
  const auto out = dir / (stem + ".out");
  const auto log = dir / (stem + ".log");
  {
    std::ofstream file(in);
    char buffer[32];
    for (const auto& [name, values] : inputs) {
      file << name;
      for (double v : values) {
        std::snprintf(buffer, sizeof buffer, " %.17g", v);
        file << buffer;
      }
      file << '\n';
    }
  }
  std::string command = "PYTHONPATH='" + std::string(KALVARO_NUMPY_SCRIPT_DIR) + "' '" +
                        std::string(KALVARO_NUMPY_PYTHON) + "' '" + script + "' '" + in.string() +
                        "' '" + out.string() + "'";
  for (const auto& arg : args) command += " '" + arg + "'";
  command += " >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  Arrays result;
  std::ifstream file(out);
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    auto& values = result[name];
    for (std::string v; fields >> v;) values.push_back(std::strtod(v.c_str(), nullptr));
  }
  std::stringstream messages;
  messages << std::ifstream(log).rdbuf();
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(log);
  if (status != 0) throw std::runtime_error(script + " failed:\n" + messages.str());
  return result;
}

}  // namespace kalvaro::numpy
