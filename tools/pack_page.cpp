// Joins the page document, its parts, its stylesheets and its script bundle
// into one self-contained HTML file (the browser build) and emits it
// Brotli-compressed as C++ source.
//
//   kivrana-pack <index.html> <bundle.js> <values> <out html> <out cpp> <style index>
//
// Each marker "<!-- page-part js/<folder>/<name>.html -->" of the document is
// replaced by that part (a feature's markup beside its module, relative to the
// document's folder); every part under js/ is placed exactly once. The
// document holds the two marker comments below: the stylesheets are joined in
// the order the style index imports them into one style element, and the
// bundle (which ends with the start-up call) goes inside one strict function
// scope. tests/page/harness.js joins the parts the same way. The values file
// holds NAME=value lines; each @NAME@ in the bundle becomes its value. A name
// of the bundle without a value, or a value whose name the bundle lacks, fails.
#include <brotli/encode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStyleMarker = "<!-- page-style -->";
constexpr std::string_view kScriptMarker = "<!-- page-script -->";
constexpr std::string_view kPartLead = "<!-- page-part ";

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int fail(const std::string& message) {
  std::cerr << "kivrana-pack: " << message << "\n";
  return 1;
}

// Replaces the one marker of the document; false when it is missing or there twice.
bool replace_marker(std::string& doc, std::string_view marker, const std::string& with) {
  const auto at = doc.find(marker);
  if (at == std::string::npos || doc.find(marker, at + 1) != std::string::npos) return false;
  doc.replace(at, marker.size(), with);
  return true;
}

// The files under dir/sub with the extension, relative to dir with / between names.
std::vector<std::string> files_under(const fs::path& dir, const std::string& sub, const std::string& extension) {
  std::vector<std::string> found;
  std::error_code missing;
  for (fs::recursive_directory_iterator it(dir / sub, missing), end; !missing && it != end; it.increment(missing)) {
    if (it->is_regular_file() && it->path().extension() == extension)
      found.push_back(fs::relative(it->path(), dir).generic_string());
  }
  return found;
}

// Replaces each part marker by its part without the part's last line break, so
// the document reads as if the part were written in its place.
bool join_parts(std::string& doc, const fs::path& page_dir, std::string& problem) {
  static const std::regex marker("<!-- page-part (js/[a-z0-9/_-]+\\.html) -->");
  std::string out;
  std::set<std::string> placed;
  auto rest = doc.cbegin();
  std::smatch m;
  while (std::regex_search(rest, doc.cend(), m, marker)) {
    const std::string name = m[1];
    if (!placed.insert(name).second) {
      problem = name + " is placed twice";
      return false;
    }
    std::string part;
    if (!read_file((page_dir / name).string(), part)) {
      problem = "missing part " + name;
      return false;
    }
    if (part.find("<!-- page-") != std::string::npos) {
      problem = name + " holds a page marker; parts are not nested";
      return false;
    }
    if (!part.empty() && part.back() == '\n') part.pop_back();
    out.append(rest, m[0].first).append(part);
    rest = m[0].second;
  }
  out.append(rest, doc.cend());
  if (out.find(kPartLead) != std::string::npos) {
    problem = "a page-part marker does not name a part js/<folder>/<name>.html";
    return false;
  }
  for (const auto& name : files_under(page_dir, "js", ".html")) {
    if (!placed.count(name)) {
      problem = name + " is placed nowhere in the document";
      return false;
    }
  }
  doc = std::move(out);
  return true;
}

// The stylesheets in the cascade order of the style index: its lines are
// @import "<name>.css"; between comments and blank lines, and every other
// stylesheet of its folder is imported exactly once.
bool style_sheets(const fs::path& index, std::vector<fs::path>& sheets, std::string& problem) {
  std::string text;
  if (!read_file(index.string(), text)) {
    problem = "cannot read " + index.string();
    return false;
  }
  for (auto open = text.find("/*"); open != std::string::npos; open = text.find("/*", open)) {
    const auto close = text.find("*/", open + 2);
    if (close == std::string::npos) {
      problem = index.filename().string() + " has a comment without its end";
      return false;
    }
    text.erase(open, close + 2 - open);
  }
  static const std::regex import_line("\\s*@import \"([a-z0-9_-]+\\.css)\";\\s*");
  static const std::regex blank_line("\\s*");
  std::set<std::string> imported;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, blank_line)) continue;
    if (!std::regex_match(line, m, import_line)) {
      problem = index.filename().string() + ": a line is not @import \"<name>.css\"; (" + line + ")";
      return false;
    }
    if (m[1] == index.filename().string() || !imported.insert(m[1]).second) {
      problem = index.filename().string() + " imports " + m[1].str() + " twice or imports itself";
      return false;
    }
    sheets.push_back(index.parent_path() / m[1].str());
  }
  for (const auto& name : files_under(index.parent_path(), "", ".css")) {
    if (name != index.filename().string() && !imported.count(name)) {
      problem = name + " is a stylesheet that " + index.filename().string() + " does not import";
      return false;
    }
  }
  return true;
}

// The named values: NAME=value lines, blank lines skipped. Values go into
// script strings, so they hold only characters of host names and tokens.
bool read_values(const std::string& text, std::map<std::string, std::string>& values, std::string& problem) {
  static const std::regex line_form("([A-Z][A-Z0-9_]*)=([A-Za-z0-9._:-]*)");
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::smatch m;
    if (!std::regex_match(line, m, line_form)) {
      problem = "a values line is not NAME=value of letters, digits and . _ : - (" +
                line.substr(0, line.find('=')) + ")";
      return false;
    }
    if (!values.emplace(m[1], m[2]).second) {
      problem = "the value " + m[1].str() + " is given twice";
      return false;
    }
  }
  return true;
}

// Writes every @NAME@ of the bundle; a name without a value or a value never used fails.
bool substitute(std::string& bundle, const std::map<std::string, std::string>& values, std::string& problem) {
  constexpr std::string_view kLead = "@KIVRANA_";
  const auto name_char = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  std::string out;
  std::map<std::string, bool> used;
  std::size_t last = 0;
  for (std::size_t at = bundle.find(kLead); at != std::string::npos; at = bundle.find(kLead, at + 1)) {
    std::size_t end = at + kLead.size();
    while (end < bundle.size() && name_char(bundle[end])) ++end;
    if (end == bundle.size() || bundle[end] != '@') continue;
    const std::string name = bundle.substr(at + 1, end - at - 1);
    const auto value = values.find(name);
    if (value == values.end()) {
      problem = "the page names " + name + ", which has no value";
      return false;
    }
    out.append(bundle, last, at - last).append(value->second);
    last = end + 1;
    used[name] = true;
  }
  for (const auto& entry : values) {
    if (!used.count(entry.first)) {
      problem = "the value " + entry.first + " is not named in the page";
      return false;
    }
  }
  out.append(bundle, last);
  bundle = std::move(out);
  return true;
}

bool holds(const std::string& text, std::string_view needle) {
  return lower(text).find(needle) != std::string::npos;
}

std::string cpp_source(const std::vector<uint8_t>& data, std::size_t raw_size) {
  std::ostringstream s;
  s << "// Generated by kivrana-pack: the page document, Brotli-compressed.\n"
       "#include \"core/asset_table.hpp\"\n\n"
       "namespace kivrana {\nnamespace {\nconst unsigned char kPage[] = {";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i % 24 == 0) s << "\n";
    s << static_cast<unsigned>(data[i]) << ",";
  }
  s << "\n};\n}  // namespace\n\n"
       "EmbeddedAsset embedded_page() {\n"
       "  return {\"/index.html\", {kPage, sizeof kPage}, "
    << raw_size << "u};\n}\n}  // namespace kivrana\n";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7)
    return fail("usage: kivrana-pack <index.html> <bundle.js> <values> <out html> <out cpp> <style index>");
  std::string doc;
  if (!read_file(argv[1], doc)) return fail(std::string("cannot read ") + argv[1]);
  std::string problem;
  if (!join_parts(doc, fs::absolute(argv[1]).parent_path(), problem)) return fail(problem);

  std::vector<fs::path> sheets;
  if (!style_sheets(fs::absolute(argv[6]), sheets, problem)) return fail(problem);
  std::string style = "<style>\n";
  for (const auto& sheet : sheets) {
    std::string text;
    if (!read_file(sheet.string(), text)) return fail("missing stylesheet " + sheet.string());
    if (holds(text, "</style")) return fail(sheet.string() + " holds </style, which would end the style element early");
    style += text;
    if (!text.empty() && text.back() != '\n') style += "\n";
  }
  style += "</style>";

  std::string bundle;
  if (!read_file(argv[2], bundle)) return fail(std::string("cannot read ") + argv[2]);
  if (holds(bundle, "</script") || holds(bundle, "<!--"))
    return fail(std::string(argv[2]) + " holds </script or <!--, which would end the script element early");
  std::string values_text;
  if (!read_file(argv[3], values_text)) return fail(std::string("cannot read ") + argv[3]);
  std::map<std::string, std::string> values;
  if (!read_values(values_text, values, problem) || !substitute(bundle, values, problem)) return fail(problem);
  std::string script = "<script>\n(() => {\n\"use strict\";\n" + bundle;
  if (!bundle.empty() && bundle.back() != '\n') script += "\n";
  script += "})();\n</script>";

  if (!replace_marker(doc, kStyleMarker, style))
    return fail("index.html must hold the marker " + std::string(kStyleMarker) + " exactly once");
  if (!replace_marker(doc, kScriptMarker, script))
    return fail("index.html must hold the marker " + std::string(kScriptMarker) + " exactly once");

  std::vector<uint8_t> packed(BrotliEncoderMaxCompressedSize(doc.size()));
  std::size_t packed_size = packed.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, doc.size(),
                             reinterpret_cast<const uint8_t*>(doc.data()), &packed_size, packed.data()))
    return fail("Brotli compression failed");
  packed.resize(packed_size);

  if (!write_file(argv[4], doc)) return fail(std::string("cannot write ") + argv[4]);
  if (!write_file(argv[5], cpp_source(packed, doc.size()))) return fail(std::string("cannot write ") + argv[5]);
  std::cout << "page: " << doc.size() << " bytes, " << packed_size << " compressed\n";
  return 0;
}
