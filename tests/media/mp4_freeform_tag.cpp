// Writes MP4 freeform items ("----:com.apple.iTunes:NAME") into an MP4 file, for the
// ReplayGain fixtures:
//
//   sv_mp4_freeform_tag FILE NAME=VALUE...
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FILE NAME=VALUE...\n", argv[0]);
    return 2;
  }
  TagLib::MP4::File file(argv[1]);
  if (!file.isValid() || file.tag() == nullptr) {
    std::fprintf(stderr, "%s: not an MP4 file: %s\n", argv[0], argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string item = argv[i];
    // The split is at the first '=', so a value may hold more of them: A=B=C gives the name A and
    // the value B=C.
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "%s: not NAME=VALUE: %s\n", argv[0], argv[i]);
      return 2;
    }
    const TagLib::String name("----:com.apple.iTunes:" + item.substr(0, eq), TagLib::String::UTF8);
    const TagLib::String value(item.substr(eq + 1), TagLib::String::UTF8);
    // Items gather in memory and reach the file with save() below, so a malformed argument
    // anywhere in the list returns 2 with the file left as it was, even when good ones came before
    // it.
    file.tag()->setItem(name, TagLib::MP4::Item(TagLib::StringList(value)));
  }
  if (!file.save()) {
    std::fprintf(stderr, "%s: cannot save %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
