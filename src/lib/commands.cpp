#include "commands.h"

#include <array>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <vector>

#include "utf8.h"

namespace qorvane {

namespace {

struct NameEntry {
  std::string_view name;
  CommandKind kind;
};

constexpr std::array<NameEntry, 13> kNames{{
    {"set_tray_enabled", CommandKind::SetTrayEnabled},
    {"app_quit", CommandKind::AppQuit},
    {"set_overlay_enabled", CommandKind::SetOverlayEnabled},
    {"set_overlay_display", CommandKind::SetOverlayDisplay},
    {"get_displays", CommandKind::GetDisplays},
    {"save_document", CommandKind::SaveDocument},
    {"list_restore_points", CommandKind::ListRestorePoints},
    {"read_restore_point", CommandKind::ReadRestorePoint},
    {"show_reminder", CommandKind::ShowReminder},
    {"get_autostart", CommandKind::GetAutostart},
    {"set_autostart", CommandKind::SetAutostart},
    {"set_overlay_hotkey", CommandKind::SetOverlayHotkey},
    {"get_overlay_status", CommandKind::GetOverlayStatus},
}};

// What the member of interest looked like, as written in the argument text.
enum class Seen { Missing, True, False, Unsigned, Negative, FractionOrExponent, TooLarge, Text, Null, Object, Array };

// Walks the argument text once, without building a document, and records how
// each top-level member of interest was written. Numbers are judged by their
// written form: the parser reports a literal with a minus sign as a signed
// integer, one without fraction or exponent that fits 64 bits as unsigned, and
// everything else (fraction, exponent, overflow) as a float together with its raw
// text. The parser keeps its own stack, so any depth of nesting is safe.
class ArgumentScanner : public nlohmann::json_sax<nlohmann::json> {
 public:
  struct Member {
    std::string_view key;
    Seen seen = Seen::Missing;
    std::uint64_t value = 0;  // Unsigned
    std::string text;         // Text
  };

  explicit ArgumentScanner(std::initializer_list<std::string_view> wanted) {
    for (auto key : wanted) members_.push_back(Member{key, Seen::Missing, 0, {}});
  }

  bool topIsObject = false;

  // The first wanted member (the only one of the one-argument commands).
  const Member& first() const { return members_.front(); }
  Member& member(std::string_view key) {
    for (auto& m : members_)
      if (m.key == key) return m;
    return members_.front();
  }
  const std::vector<Member>& members() const { return members_; }

  bool null() override { return scalar(Seen::Null); }
  bool boolean(bool v) override { return scalar(v ? Seen::True : Seen::False); }
  bool number_integer(number_integer_t) override { return scalar(Seen::Negative); }
  bool number_unsigned(number_unsigned_t v) override {
    if (depth_ == 1 && pending_) pending_->value = v;
    return scalar(Seen::Unsigned);
  }
  bool number_float(number_float_t, const string_t& raw) override {
    const bool written = raw.find_first_of(".eE") != string_t::npos;
    if (written) return scalar(Seen::FractionOrExponent);
    return scalar(!raw.empty() && raw[0] == '-' ? Seen::Negative : Seen::TooLarge);
  }
  bool string(string_t& s) override {
    if (depth_ == 1 && pending_) pending_->text = std::move(s);
    return scalar(Seen::Text);
  }
  bool binary(binary_t&) override { return scalar(Seen::Text); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) topIsObject = true;
    open(Seen::Object);
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) {
      pending_ = nullptr;
      for (auto& m : members_)
        if (m.key == k) pending_ = &m;
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    open(Seen::Array);
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool scalar(Seen kind) {
    if (depth_ == 1 && pending_) {
      pending_->seen = kind;  // a repeated member: the last one counts
      if (kind != Seen::Text) pending_->text.clear();
      pending_ = nullptr;
    }
    return true;
  }
  void open(Seen kind) {
    scalar(kind);
    ++depth_;
  }

  std::vector<Member> members_;
  std::size_t depth_ = 0;
  Member* pending_ = nullptr;
};

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "`" + text + "`".
std::string quoted(std::string_view text) {
  std::string out = "`";
  out += replaceInvalidUtf8(text);
  out += '`';
  return out;
}

std::string_view describe(Seen seen) {
  switch (seen) {
    case Seen::True:
    case Seen::False: return "a boolean";
    case Seen::Unsigned: return "a whole number";
    case Seen::Negative: return "a negative number";
    case Seen::FractionOrExponent: return "a number with a fraction or exponent";
    case Seen::TooLarge: return "a number too large for 64 bits";
    case Seen::Text: return "a text";
    case Seen::Null: return "null";
    case Seen::Object: return "an object";
    case Seen::Array: return "an array";
    case Seen::Missing: break;
  }
  return "nothing";
}

Decoded fail(std::string error) { return Decoded{std::nullopt, std::move(error)}; }

// Scans `argsJson` for the scanner's members; on failure (not an object, or the
// required `key` missing) returns the error text for `command`.
std::optional<std::string> scan(std::string_view command, std::string_view key, std::string_view argsJson,
                                ArgumentScanner& scanner) {
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(argsJson.begin(), argsJson.end(), &scanner);
  } catch (const nlohmann::json::exception&) {
    parsed = false;
  }
  if (!parsed || !scanner.topIsObject) {
    return "invalid arguments for command " + quoted(command) + ": expected a JSON object";
  }
  if (!key.empty() && scanner.member(key).seen == Seen::Missing) {
    return "missing required key " + quoted(key) + " for command " + quoted(command);
  }
  return std::nullopt;
}

// A member that must be a text: its value, or the error for `command`.
std::optional<std::string> textMember(std::string_view command, std::string_view key, std::string_view argsJson,
                                      std::string& error) {
  ArgumentScanner scanner({key});
  if (auto problem = scan(command, key, argsJson, scanner)) {
    error = *problem;
    return std::nullopt;
  }
  if (scanner.first().seen != Seen::Text) {
    error = "invalid type for " + quoted(key) + " of " + quoted(command) + ": expected a text, got " +
            std::string(describe(scanner.first().seen));
    return std::nullopt;
  }
  return scanner.first().text;
}

// Why a reminder text cannot be shown, or nothing when it can.
std::optional<std::string> reminderTextProblem(const std::string& text) {
  if (text.empty()) return "an empty text";
  if (text.size() > kMaxReminderText) return "a text longer than " + std::to_string(kMaxReminderText) + " bytes";
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return "a text with a control character";
    if (c == '<' || c == '&') return "a text with markup characters";
  }
  return std::nullopt;
}

Decoded decodeReminder(std::string_view command, std::string_view argsJson) {
  std::string error;
  Command decoded;
  decoded.kind = CommandKind::ShowReminder;
  auto kind = textMember(command, "kind", argsJson, error);
  if (!kind) return fail(error);
  if (*kind == "daily") {
    decoded.reminder = ReminderKind::Daily;
  } else if (*kind == "weekly") {
    decoded.reminder = ReminderKind::Weekly;
  } else {
    return fail("invalid value for `kind` of " + quoted(command) + ": expected \"daily\" or \"weekly\"");
  }
  for (auto [key, target] : {std::pair{"title", &decoded.title}, std::pair{"body", &decoded.body}}) {
    auto text = textMember(command, key, argsJson, error);
    if (!text) return fail(error);
    if (auto problem = reminderTextProblem(*text)) {
      return fail("invalid value for " + quoted(key) + " of " + quoted(command) + ": " + *problem);
    }
    *target = std::move(*text);
  }
  return Decoded{decoded, {}};
}

}  // namespace

std::string_view commandName(CommandKind kind) {
  for (const auto& entry : kNames) {
    if (entry.kind == kind) return entry.name;
  }
  return {};
}

CommandThread commandThread(CommandKind kind) {
  switch (kind) {
    case CommandKind::SaveDocument:
    case CommandKind::ListRestorePoints: return CommandThread::SaveIntake;
    case CommandKind::SetOverlayEnabled:
    case CommandKind::SetOverlayDisplay:
    case CommandKind::GetDisplays:
    case CommandKind::ReadRestorePoint: return CommandThread::Task;
    case CommandKind::SetTrayEnabled:
    case CommandKind::AppQuit:
    case CommandKind::ShowReminder:
    case CommandKind::GetAutostart:
    case CommandKind::SetAutostart:
    case CommandKind::SetOverlayHotkey:
    case CommandKind::GetOverlayStatus: break;
  }
  return CommandThread::Main;
}

bool runsOnMainThread(CommandKind kind) { return commandThread(kind) == CommandThread::Main; }

bool takenBySaveIntake(std::string_view name) {
  for (const auto& entry : kNames) {
    if (entry.name == name) return commandThread(entry.kind) == CommandThread::SaveIntake;
  }
  return false;
}

Decoded decodeCommand(std::string_view name, std::string_view argsJson) {
  const NameEntry* match = nullptr;
  for (const auto& entry : kNames) {
    if (entry.name == name) match = &entry;
  }
  if (!match) return fail("unknown command " + quoted(name));

  Command command;
  command.kind = match->kind;
  switch (match->kind) {
    case CommandKind::AppQuit:
    case CommandKind::GetDisplays:
    case CommandKind::ListRestorePoints: return Decoded{command, {}};

    case CommandKind::SaveDocument: {
      ArgumentScanner scanner({"text", "save", "restorePoint", "unreadableCopy"});
      if (auto error = scan(match->name, "text", argsJson, scanner)) return fail(*error);
      const auto invalid = [&](std::string_view key, std::string_view expected, Seen seen) {
        return fail("invalid type for `" + std::string(key) + "` of " + quoted(match->name) + ": expected " +
                    std::string(expected) + ", got " + std::string(describe(seen)));
      };
      const auto& text = scanner.member("text");
      if (text.seen != Seen::Text) return invalid("text", "a text", text.seen);
      if (text.text.size() > kMaxDocumentBytes) {
        return fail("invalid `text` of " + quoted(match->name) + ": longer than " + std::to_string(kMaxDocumentBytes) +
                    " bytes");
      }
      const auto& save = scanner.member("save");
      if (save.seen == Seen::Missing) {
        return fail("missing required key `save` for command " + quoted(match->name));
      }
      if (save.seen != Seen::Unsigned || save.value == 0 || save.value > kMaxSaveNumber) {
        return invalid("save", "a whole number from 1 to " + std::to_string(kMaxSaveNumber), save.seen);
      }
      const auto& point = scanner.member("restorePoint");
      if (point.seen != Seen::Missing) {
        auto reason = point.seen == Seen::Text ? parseReason(point.text) : std::nullopt;
        if (!reason || *reason == PointReason::Daily) {
          return invalid("restorePoint", "\"import\", \"reset\", \"remove-character\" or \"restore-point\"",
                         point.seen);
        }
        command.restorePoint = reason;
      }
      const auto& unreadable = scanner.member("unreadableCopy");
      if (unreadable.seen != Seen::Missing && unreadable.seen != Seen::True && unreadable.seen != Seen::False) {
        return invalid("unreadableCopy", "true or false", unreadable.seen);
      }
      command.unreadableCopy = unreadable.seen == Seen::True;
      command.save = save.value;
      command.text = std::move(scanner.member("text").text);
      return Decoded{std::move(command), {}};
    }

    case CommandKind::ReadRestorePoint: {
      ArgumentScanner scanner({"id"});
      if (auto error = scan(match->name, "id", argsJson, scanner)) return fail(*error);
      const auto& id = scanner.first();
      if (id.seen != Seen::Text || !parsePointFileName(id.text)) {
        return fail("invalid `id` of " + quoted(match->name) + ": expected the name of a restore point, got " +
                    std::string(describe(id.seen)));
      }
      command.id = id.text;
      return Decoded{std::move(command), {}};
    }

    case CommandKind::GetAutostart:
    case CommandKind::GetOverlayStatus: return Decoded{command, {}};

    case CommandKind::ShowReminder: return decodeReminder(match->name, argsJson);

    case CommandKind::SetOverlayHotkey: {
      std::string error;
      auto combo = textMember(match->name, "combo", argsJson, error);
      if (!combo) return fail(error);
      if (combo->empty()) return Decoded{command, {}};
      command.hotkey = parseHotkey(*combo);
      if (!command.hotkey) {
        return fail("invalid value for `combo` of " + quoted(match->name) + ": " + qorvane::quoted(*combo) +
                    " is not a key combination");
      }
      return Decoded{command, {}};
    }

    case CommandKind::SetTrayEnabled:
    case CommandKind::SetOverlayEnabled:
    case CommandKind::SetAutostart: {
      ArgumentScanner scanner({"enabled"});
      if (auto error = scan(match->name, "enabled", argsJson, scanner)) return fail(*error);
      const Seen seen = scanner.first().seen;
      if (seen != Seen::True && seen != Seen::False) {
        return fail("invalid type for `enabled` of " + quoted(match->name) + ": expected true or false, got " +
                    std::string(describe(seen)));
      }
      command.enabled = seen == Seen::True;
      return Decoded{command, {}};
    }

    case CommandKind::SetOverlayDisplay: {
      ArgumentScanner scanner({"index"});
      if (auto error = scan(match->name, "index", argsJson, scanner)) return fail(*error);
      if (scanner.first().seen != Seen::Unsigned) {
        return fail("invalid type for `index` of " + quoted(match->name) +
                    ": expected a non-negative whole number, got " + std::string(describe(scanner.first().seen)));
      }
      command.index = scanner.first().value;
      return Decoded{command, {}};
    }
  }
  return fail("unknown command " + quoted(name));
}

}  // namespace qorvane
