// zvc: compiles a script of the test dialect to a bytecode chunk and writes
// its label table beside it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/zvc/zvc.h"
#include "tools/zvpack/applet_writer.h"

namespace {

// Caps the script size at 64 MiB (64 << 20 = 67,108,864 bytes). ReadFile checks this as it reads,
// so an oversized file fails before all of it is in memory.
constexpr long kMaxSourceSize = 64L << 20;

const char* const kUsage =
    "usage: zvc [options] script\n"
    "  -o FILE        write the chunk to FILE (default: the script's name with .zvb)\n"
    "  -l FILE        write the label table to FILE (default: the chunk's name with\n"
    "                 .labels added, written when the script has labels)\n"
    "  -c FILE        read script constants from FILE (\"NAME = value\" lines)\n"
    "  -D NAME=VALUE  define one script constant\n"
    "  -n NAME        source name stored in the chunk (default: @ and the script's path)\n"
    "  -L             write a little-endian chunk\n"
    "  -s             check the script only, write nothing\n"
    "  -a FILE        also write an applet: the script with its labels and a line\n"
    "                 range naming the script's file part\n";

// Reads the whole file in 64 KiB blocks into text and replaces what text held. Returns false with
// error set when the file cannot be opened, grows past kMaxSourceSize, or reading ends with a
// stream error.
bool ReadFile(const std::string& path, std::string* text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  text->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // The check runs before the append, so text never passes the cap. The file is closed here
    // because the close below is not reached on this path.
    if (long(text->size() + n) > kMaxSourceSize) {
      std::fclose(f);
      *error = path + ": file too large";
      return false;
    }
    text->append(buffer, n);
  }
  // A zero from fread means either end of file or an error, and ferror tells the two apart. It
  // must be asked before fclose, since the stream is gone afterwards.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) *error = path + ": read error";
  return !failed;
}

// Creates or truncates path and writes size bytes from data; false with error set if the file
// cannot be created or written.
bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose flushes buffered output, so a failure there also counts as a write error. fclose is
  // called even after a short write, so the file is always closed.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) *error = path + ": write error";
  return ok;
}

// The applet of one script: its labels, one line range that maps every
// compiled line onto itself in the script's file, and the script.
std::vector<uint8_t> BuildScriptApplet(const std::string& script, const std::string& source, const ZvcOutput& out) {
  AppletWriter w;
  AppletLineRange range;
  // Lines are counted from 1 plus one per newline: a source "a\nb\n" gives last = 3, and a final
  // line without a newline is still covered.
  range.first = 1;
  range.last = 1;
  for (char c : source) range.last += c == '\n';
  range.base = 0;  // the report shows line - first + base + 1
  size_t slash = script.find_last_of('/');
  // Only the part after the last '/' is stored, so "tests/loop.zvs" gives "loop.zvs".
  range.name = slash == std::string::npos ? script : script.substr(slash + 1);
  w.LineRanges({range});
  // The label record is written only when the script has labels.
  if (!out.labels.empty()) {
    std::vector<AppletLabel> labels;
    for (const ZvcLabel& l : out.labels) labels.push_back(AppletLabel{l.name, l.index});
    w.Labels(labels);
  }
  w.Script(out.chunk);
  return w.Build();
}

// Swaps the extension for .zvb. A dot counts only if it comes after the last slash: "a/b.lua"
// becomes "a/b.zvb", but "dir.v/script" becomes "dir.v/script.zvb".
std::string ChunkPathFor(const std::string& script) {
  size_t slash = script.find_last_of('/');
  size_t dot = script.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return script.substr(0, dot) + ".zvb";
  return script + ".zvb";
}

// Prints the message after a "zvc:" prefix and returns exit status 1, so each caller can write
// return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "zvc: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, chunkPath, labelPath, sourceName, appletPath;
  bool checkOnly = false;
  ZvcOptions options;
  // Library constants are added first, so -c files and -D definitions, applied in argument order,
  // replace any constant of the same lower-cased name.
  AddLibraryConstants(&options.constants);
  std::string error;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // Takes the option's argument from the next argv entry and moves i past it; returns false when
    // the option is the last argument.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "-o") {
      if (!value(&chunkPath)) return Fail("-o needs a file name");
    } else if (a == "-l") {
      if (!value(&labelPath)) return Fail("-l needs a file name");
    } else if (a == "-n") {
      if (!value(&sourceName)) return Fail("-n needs a name");
    } else if (a == "-c") {
      if (!value(&v)) return Fail("-c needs a file name");
      std::string text;
      if (!ReadFile(v, &text, &error)) return Fail(error);
      if (ParseConstantsText(text, v, &options.constants, &error) != 0) return Fail(error);
    } else if (a == "-D") {
      if (!value(&v)) return Fail("-D needs NAME=VALUE");
      // A -D argument is parsed as a one-line constants file, so its value follows the same number
      // and quoted-string rules, and messages name "-D" as the file.
      if (ParseConstantsText(v, "-D", &options.constants, &error) != 0) return Fail(error);
    } else if (a == "-a") {
      if (!value(&appletPath)) return Fail("-a needs a file name");
    } else if (a == "-L") {
      options.byteOrder = ChunkByteOrder::Little;
    } else if (a == "-s") {
      checkOnly = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return Fail("unknown option " + a);
    } else if (script.empty()) {
      script = a;
    } else {
      return Fail("only one script can be compiled at a time");
    }
  }
  if (script.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::string source;
  if (!ReadFile(script, &source, &error)) return Fail(error);
  if (sourceName.empty()) sourceName = "@" + script;
  ZvcOutput out;
  // Compile errors already have the form "name:line: message", so they are printed without the zvc
  // prefix.
  if (CompileScript(source, sourceName, options, &out, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // With -s the script has been compiled and checked, and nothing is written.
  if (checkOnly) return 0;
  if (chunkPath.empty()) chunkPath = ChunkPathFor(script);
  if (!WriteFile(chunkPath, out.chunk.data(), out.chunk.size(), &error)) return Fail(error);
  // By default the label table is written only when the script has labels. A path given with -l is
  // written even when the table is empty.
  if (labelPath.empty() && !out.labels.empty()) labelPath = chunkPath + ".labels";
  if (!labelPath.empty()) {
    std::string table = FormatLabelTable(out.labels);
    if (!WriteFile(labelPath, table.data(), table.size(), &error)) return Fail(error);
  }
  if (!appletPath.empty()) {
    std::vector<uint8_t> applet = BuildScriptApplet(script, source, out);
    if (!WriteFile(appletPath, applet.data(), applet.size(), &error)) return Fail(error);
  }
  return 0;
}
