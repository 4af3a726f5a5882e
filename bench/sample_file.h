#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tvsched::bench {

// The bytes of a file under samples/, which the benchmarks build their pages from.
inline std::string ReadSample(const std::string& relative) {
  const std::string path = std::string(TVSCHED_SAMPLES_DIR) + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tvsched::bench
