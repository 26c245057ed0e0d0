// The replay form of a fuzz target: runs every file it is given through the target's
// entry point once, so the seed corpus is an ordinary test under the sanitizers.
//
//   replay PATH...
//
// A PATH that is a folder stands for its regular files in name order; "FOLDER/*.ext"
// for the files of FOLDER whose names end in ".ext". Exits 0 when every input ran
// (a fault aborts through the sanitizers), 1 when an argument named nothing readable.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The files arg stands for, sorted; false when it names none.
bool Expand(const std::string& arg, std::vector<fs::path>* out) {
  std::string folder = arg;
  std::string suffix;
  size_t star = arg.rfind("/*");
  if (star != std::string::npos && star + 2 <= arg.size()) {
    folder = arg.substr(0, star);
    suffix = arg.substr(star + 2);
  }
  std::error_code ec;
  if (fs::is_regular_file(folder, ec) && suffix.empty()) {
    out->push_back(folder);
    return true;
  }
  if (!fs::is_directory(folder, ec)) return false;
  std::vector<fs::path> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.empty() || name[0] == '.') continue;
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  out->insert(out->end(), found.begin(), found.end());
  return !found.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!Expand(argv[i], &inputs)) {
      std::fprintf(stderr, "replay: no input in '%s'\n", argv[i]);
      return 1;
    }
  }
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("replay: %s (%zu bytes)\n", p.string().c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("replay: %zu inputs ran\n", inputs.size());
  return 0;
}
