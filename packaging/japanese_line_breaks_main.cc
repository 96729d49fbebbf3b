// japanese_line_breaks IN OUT: writes the manual page IN to OUT with the
// break points groff needs in Japanese text (packaging/japanese_line_breaks.h).
#include <fstream>
#include <iostream>
#include <sstream>

#include "packaging/japanese_line_breaks.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: japanese_line_breaks IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream page;
  if (!in.is_open()) {
    std::cerr << "japanese_line_breaks: cannot read " << argv[1] << "\n";
    return 1;
  }
  page << in.rdbuf();
  const std::optional<std::string> broken = hankaku::WithJapaneseLineBreaks(page.str());
  if (!broken) {
    std::cerr << "japanese_line_breaks: " << argv[1] << " is not UTF-8\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << *broken;
  return out.flush() ? 0 : 1;
}
