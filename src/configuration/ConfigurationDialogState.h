#pragma once

#include <cstddef>
#include <string>

namespace tessel {

// The longest user name and password the dialog takes, in characters.
inline constexpr std::size_t kMaxCredentialCharacters = 64;

// The text cut after `limit` characters. Characters are counted as UTF-8
// code points, as the window's entry fields count them, and a multi-byte
// character is never split.
std::string CutToCharacters(std::string text, std::size_t limit);

// What the configuration dialog holds and the rules it follows, apart from
// any window so that the rules hold on every platform and can be tested
// without a display. The window shows these fields and writes every edit
// back through the setters; it reads CanAccept to enable its OK button.
class ConfigurationDialogState {
public:
    ConfigurationDialogState() = default;
    // The stored user name and password are taken whole, even beyond the
    // typing limit: a value the user does not edit is saved as it was.
    ConfigurationDialogState(std::string dataSource, std::string userName, std::string password);
    ~ConfigurationDialogState();

    // Not copied or moved: copies of the password would escape the wipe.
    ConfigurationDialogState(const ConfigurationDialogState&) = delete;
    ConfigurationDialogState& operator=(const ConfigurationDialogState&) = delete;

    const std::string& DataSource() const { return dataSource_; }
    const std::string& UserName() const { return userName_; }
    const std::string& Password() const { return password_; }

    // The data source name has no length limit.
    void SetDataSource(std::string text);
    // User name and password keep at most kMaxCredentialCharacters, except
    // for a text equal to the stored value, which is kept whole.
    void SetUserName(std::string text);
    void SetPassword(std::string text);

    // How many characters the field may hold now: the typing limit, or the
    // stored value's length while the field still shows that longer value.
    std::size_t UserNameFieldLimit() const;
    std::size_t PasswordFieldLimit() const;

    // OK is allowed exactly while the data source field is not empty.
    bool CanAccept() const { return !dataSource_.empty(); }

private:
    std::string dataSource_;
    std::string userName_;
    std::string password_;
    std::string storedUserName_;
    std::string storedPassword_;
};

}  // namespace tessel
