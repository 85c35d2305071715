#include "logo/options.h"

#include <algorithm>

namespace kavrin {
namespace {

const OptionSpec* ByLong(std::span<const OptionSpec> specs, std::string_view name) {
  for (const OptionSpec& s : specs)
    if (s.long_name == name) return &s;
  return nullptr;
}

const OptionSpec* ByShort(std::span<const OptionSpec> specs, char name) {
  for (const OptionSpec& s : specs)
    if (s.short_name != '\0' && s.short_name == name) return &s;
  return nullptr;
}

// Walks the arguments once; each handler consumes what belongs to it.
class Parser {
 public:
  Parser(std::span<const OptionSpec> specs, std::span<const std::string> args)
      : specs_(specs), args_(args) {}

  ParsedOptions Run() {
    bool options_ended = false;
    for (next_ = 0; next_ < args_.size() && result_.error.empty();) {
      const std::string& arg = args_[next_++];
      if (options_ended || arg == "-" || arg.size() < 2 || arg[0] != '-') {
        result_.operands.push_back(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg[1] == '-') {
        Long(std::string_view(arg).substr(2));
      } else {
        Shorts(std::string_view(arg).substr(1));
      }
    }
    return result_;
  }

 private:
  void Long(std::string_view body) {
    const size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionSpec* spec = ByLong(specs_, name);
    if (spec == nullptr) return Fail("unknown option --" + std::string(name));
    if (spec->value_name.empty()) {
      if (equals != std::string_view::npos) {
        return Fail("option --" + std::string(name) + " takes no value");
      }
      result_.values[std::string(name)] = "";
      return;
    }
    if (equals != std::string_view::npos) {
      result_.values[std::string(name)] = std::string(body.substr(equals + 1));
      return;
    }
    TakeValue(*spec, "--" + std::string(name));
  }

  void Shorts(std::string_view letters) {
    for (size_t i = 0; i < letters.size(); ++i) {
      const OptionSpec* spec = ByShort(specs_, letters[i]);
      if (spec == nullptr) return Fail("unknown option -" + std::string(1, letters[i]));
      if (spec->value_name.empty()) {
        result_.values[std::string(spec->long_name)] = "";
        continue;
      }
      // The rest of the word is the value; else the next word is.
      if (i + 1 < letters.size()) {
        result_.values[std::string(spec->long_name)] = std::string(letters.substr(i + 1));
        return;
      }
      return TakeValue(*spec, "-" + std::string(1, letters[i]));
    }
  }

  void TakeValue(const OptionSpec& spec, const std::string& shown) {
    if (next_ >= args_.size()) return Fail("option " + shown + " needs a value");
    result_.values[std::string(spec.long_name)] = args_[next_++];
  }

  void Fail(std::string message) { result_.error = std::move(message); }

  std::span<const OptionSpec> specs_;
  std::span<const std::string> args_;
  size_t next_ = 0;
  ParsedOptions result_;
};

std::string Synopsis(const OptionSpec& spec) {
  std::string text = spec.short_name != '\0' ? std::string("-") + spec.short_name + ", " : "    ";
  text += "--" + std::string(spec.long_name);
  if (!spec.value_name.empty()) text += "=" + std::string(spec.value_name);
  return text;
}

}  // namespace

std::string ParsedOptions::Value(std::string_view name, std::string_view fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? std::string(fallback) : it->second;
}

ParsedOptions ParseOptions(std::span<const OptionSpec> specs, std::span<const std::string> args) {
  return Parser(specs, args).Run();
}

std::string OptionsHelp(std::span<const OptionSpec> specs) {
  size_t width = 0;
  for (const OptionSpec& s : specs) width = std::max(width, Synopsis(s).size());
  std::string text = "Options:\n";
  for (const OptionSpec& s : specs) {
    const std::string synopsis = Synopsis(s);
    std::string help(s.help);
    // A help of several lines keeps to its column.
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, std::string(width + 4, ' '));
    text += "  " + synopsis + std::string(width - synopsis.size() + 2, ' ') + help + "\n";
  }
  return text;
}

}  // namespace kavrin
