/*
 * Compiles and runs a very small script language, and carries values in and out in typed
 * descriptors. OSACompile logs the source, splits each line into tokens, checks them against the
 * known statements and stores the result in the component under a new ID. OSAExecute looks up that
 * ID and runs the import command for each import statement, stopping at the first failure. The
 * failure's message stays in the component, where OSAScriptError reads it, so that call belongs
 * after the run.
 */
#include "platform/services/OpenScripting.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#include "platform/files/FileTypes.h"
#include "platform/services/LaunchServices.h"

namespace {

// The longest script the component takes.
constexpr size_t kMostScriptBytes = 64 * 1024;

// One compiled line. For activate and endTell the text is empty.
struct Statement {
  enum class Kind { tell, activate, import, endTell } kind;
  std::string text;  // tell: the application; import: the path
};

using Script = std::vector<Statement>;

// One line's words; quoted strings come unescaped, marked as strings.
struct Token {
  std::string text;
  bool quoted;
};

// Splits a line into words and strings; false for an unterminated string
// or an unknown escape.
bool tokenize(const std::string& line, std::vector<Token>* tokens) {
  // There is no step in the loop header: each branch moves i past what it read. The line import
  // from "/a b.jpg" gives the words import and from, then the quoted string /a b.jpg with its
  // space kept.
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      std::string text;
      for (++i;; ++i) {
        if (i >= line.size()) return false;
        if (line[i] == '"') break;
        if (line[i] == '\\') {
          // Steps over the backslash, so that the character after it is added below as plain text
          // and an escaped quote does not end the string.
          if (++i >= line.size() || (line[i] != '"' && line[i] != '\\')) return false;
        }
        text += line[i];
      }
      ++i;
      tokens->push_back(Token{text, true});
    } else {
      // A word also ends at a quote, so from"/a" reads the same as from "/a".
      size_t end = line.find_first_of(" \t\"", i);
      if (end == std::string::npos) end = line.size();
      tokens->push_back(Token{line.substr(i, end - i), false});
      i = end;
    }
  }
  return true;
}

// True when the tokens are exactly these words, plus one closing string if endsInString. A quoted
// token never counts as a word, so "tell" in quotes does not open a block.
bool isWords(const std::vector<Token>& tokens, std::initializer_list<const char*> words, bool endsInString) {
  if (tokens.size() != words.size() + (endsInString ? 1 : 0)) return false;
  size_t i = 0;
  for (const char* word : words)
    if (tokens[i].quoted || tokens[i++].text != word) return false;
  return !endsInString || tokens.back().quoted;
}

// Adds one line's statement to the script and keeps the count of open tell blocks in *depth. Blank
// lines are accepted and add nothing. An end tell, activate or import outside a block falls
// through to the final else and fails, so the depth cannot go below zero.
bool compileLine(const std::vector<Token>& tokens, int* depth, Script* script) {
  if (tokens.empty()) return true;
  if (isWords(tokens, {"tell", "application"}, true)) {
    ++*depth;
    script->push_back(Statement{Statement::Kind::tell, tokens.back().text});
  } else if (isWords(tokens, {"end", "tell"}, false) && *depth > 0) {
    --*depth;
    script->push_back(Statement{Statement::Kind::endTell, ""});
  } else if (isWords(tokens, {"activate"}, false) && *depth > 0) {
    script->push_back(Statement{Statement::Kind::activate, ""});
  } else if (isWords(tokens, {"import", "from"}, true) && *depth > 0) {
    script->push_back(Statement{Statement::Kind::import, tokens.back().text});
  } else {
    return false;
  }
  return true;
}

bool compile(const std::string& source, Script* script) {
  if (source.size() > kMostScriptBytes) return false;
  int depth = 0;
  size_t start = 0;
  // The <= gives empty source, or the end of a text that closes with a line break, one last empty
  // line; start then becomes size + 1 and the loop ends. CR and LF each end a line, so a CRLF pair
  // only adds a blank one.
  while (start <= source.size()) {
    size_t end = source.find_first_of("\r\n", start);
    if (end == std::string::npos) end = source.size();
    std::vector<Token> tokens;
    if (!tokenize(source.substr(start, end - start), &tokens) || !compileLine(tokens, &depth, script)) return false;
    start = end + 1;
  }
  // A tell block left open makes the whole script fail.
  return depth == 0;
}

void logScript(const std::string& source) {
  const char* log = std::getenv("KESMARA_SCRIPT_LOG");
  if (!log || !*log) return;
  // The temporary stream is closed at the end of this statement, so the text is handed over before
  // the script is compiled or run.
  std::ofstream(log, std::ios::binary | std::ios::app) << source << "\n-- end of script\n";
}

std::string importCommand() {
  const char* command = std::getenv("KESMARA_PHOTO_IMPORT");
  return command && *command ? command : DesktopOpener();
}

}  // namespace

// Owns its compiled scripts, which go with it in CloseComponent. IDs start at 1 because 0 is
// kOSANullScript.
struct OpaqueComponentInstance {
  std::map<OSAID, Script> scripts;
  OSAID nextID = 1;
  std::string lastError;
};

ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) {
  if (componentType != kOSAComponentType || componentSubType != kAppleScriptSubtype) return nullptr;
  return new OpaqueComponentInstance;
}

OSErr CloseComponent(ComponentInstance component) {
  if (!component) return paramErr;
  delete component;
  return noErr;
}

void AEInitializeDescInline(AEDesc* desc) {
  if (desc) *desc = AEDesc{};
}

OSErr AECreateDesc(DescType type, const void* data, long size, AEDesc* result) {
  if (!result || size < 0 || (size > 0 && !data)) return paramErr;
  result->descriptorType = type;
  result->data.assign(static_cast<const char*>(data), size_t(size));
  return noErr;
}

OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result) {
  if (!desc || !result) return paramErr;
  if (desc->descriptorType == toType) {
    *result = *desc;
    return noErr;
  }
  if (desc->descriptorType != typeAlias || toType != typeFSRef) return errAECoercionFail;
  FSRef ref{};
  // The path must leave room for its closing NUL, which is already there because ref starts zeroed
  // and copy adds none. A NUL inside the path would cut it short, so it is refused too.
  if (desc->data.empty() || desc->data.size() >= sizeof ref.path || desc->data.find('\0') != std::string::npos)
    return errAECoercionFail;
  desc->data.copy(ref.path, desc->data.size());
  return AECreateDesc(typeFSRef, &ref, sizeof ref, result);
}

OSErr AEDisposeDesc(AEDesc* desc) {
  AEInitializeDescInline(desc);
  return noErr;
}

OSAError OSACompile(ComponentInstance component, const AEDesc* source, long, OSAID* compiledScript) {
  if (!component || !source || !compiledScript || source->descriptorType != typeChar) return paramErr;
  // Logged before compiling, so a script refused for its syntax or length is in the log as well.
  logScript(source->data);
  Script script;
  // A script that does not compile uses up no ID and leaves *compiledScript unchanged.
  if (!compile(source->data, &script)) return errOSASyntaxError;
  *compiledScript = component->nextID++;
  component->scripts[*compiledScript] = std::move(script);
  return noErr;
}

OSAError OSAExecute(ComponentInstance component, OSAID compiledScript, OSAID, long, OSAID* result) {
  if (!component || !component->scripts.count(compiledScript)) return errOSAInvalidID;
  // A run never yields a value: the result is kOSANullScript, for which OSADisplay gives
  // errOSAInvalidID.
  if (result) *result = kOSANullScript;
  // Cleared at each run, so a message from an earlier run is not taken for this one's. An unknown
  // ID returns before this and leaves the old message in place.
  component->lastError.clear();
  for (const Statement& statement : component->scripts[compiledScript]) {
    // Tell and end tell only mattered for the compile check. The application's name is not passed
    // to the import command.
    if (statement.kind != Statement::Kind::import) continue;
    if (RunProgramWithArgument(importCommand(), statement.text) != noErr) {
      component->lastError = "The import of " + statement.text + " failed.";
      return errOSAScriptError;
    }
  }
  return noErr;
}

OSAError OSAScriptError(ComponentInstance component, OSType selector, DescType desiredType, AEDesc* result) {
  if (!component || !result || selector != kOSAErrorMessage || desiredType != typeChar) return paramErr;
  return AECreateDesc(typeChar, component->lastError.data(), long(component->lastError.size()), result);
}

OSAError OSADisplay(ComponentInstance component, OSAID value, DescType desiredType, long, AEDesc* result) {
  if (!component || !result || desiredType != typeChar) return paramErr;
  if (value == kOSANullScript) return errOSAInvalidID;
  return AECreateDesc(typeChar, "", 0, result);
}

// An unknown ID is no error, so disposing of a script twice does no harm.
OSAError OSADispose(ComponentInstance component, OSAID id) {
  if (!component) return paramErr;
  component->scripts.erase(id);
  return noErr;
}
