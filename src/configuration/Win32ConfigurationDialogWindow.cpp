#include "configuration/Win32ConfigurationDialogWindow.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "configuration/ConfigurationDialogResource.h"
#include "configuration/SecureWipe.h"

namespace tessel {

namespace {

constexpr wchar_t kMessageBoxCaption[] = L"Verdanta Tessel";

// Any object of this module: its address tells Windows which module holds
// the dialog template.
const char kModuleAnchor = 0;

// A UTF-16 text in a buffer of fixed size that is zeroed when it goes, since
// the texts of the dialog's fields include the password.
class WideText {
public:
    explicit WideText(std::size_t length) : characters_(length + 1, L'\0') {}
    ~WideText() { SecureWipe(characters_.data(), characters_.size() * sizeof(wchar_t)); }
    WideText(WideText&&) = default;
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    WideText& operator=(WideText&&) = delete;

    wchar_t* Data() { return characters_.data(); }
    // Room for this many characters, the terminating zero not counted.
    int Capacity() const { return static_cast<int>(characters_.size() - 1); }

private:
    std::vector<wchar_t> characters_;
};

int CheckedLength(std::size_t length)
{
    if (length > static_cast<std::size_t>(INT_MAX / 2)) {
        throw std::length_error("text too long for a window");
    }
    return static_cast<int>(length);
}

WideText ToWide(const std::string& text)
{
    const int length = CheckedLength(text.size());
    const int wideLength = length == 0 ? 0 : ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    WideText wide(static_cast<std::size_t>(wideLength));
    if (wideLength > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.Data(), wideLength);
    }
    return wide;
}

std::string ToUtf8(const wchar_t* text, int length)
{
    const int size =
        length == 0 ? 0 : ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], size, nullptr, nullptr);
    }
    return utf8;
}

std::string FieldText(HWND dialog, int id)
{
    HWND field = ::GetDlgItem(dialog, id);
    WideText wide(static_cast<std::size_t>(::GetWindowTextLengthW(field)));
    const int copied = ::GetWindowTextW(field, wide.Data(), wide.Capacity() + 1);
    return ToUtf8(wide.Data(), copied);
}

void SetFieldText(HWND dialog, int id, const std::string& text)
{
    ::SetDlgItemTextW(dialog, id, ToWide(text).Data());
}

// Best effort against the password lingering in the field's freed memory:
// a text of the same length is written over it before the field is emptied.
void ClearPasswordField(HWND dialog)
{
    HWND field = ::GetDlgItem(dialog, IDC_PASSWORD);
    const std::wstring filler(static_cast<std::size_t>(::GetWindowTextLengthW(field)), L'*');
    ::SetWindowTextW(field, filler.c_str());
    ::SetWindowTextW(field, L"");
    ::SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
}

// What the dialog procedure works on, handed over with WM_INITDIALOG. A
// failure inside the procedure ends the dialog and is raised again once
// DialogBoxParamW has returned: no exception may cross the window
// procedure's C frames.
struct DialogSession {
    ConfigurationDialogState& state;
    std::exception_ptr failure;
    // Edits while the fields are filled or emptied by the dialog itself are
    // not the user's: they stay out of the state.
    bool initialised = false;
};

void UpdateOkButton(HWND dialog, const ConfigurationDialogState& state)
{
    ::EnableWindow(::GetDlgItem(dialog, IDOK), state.CanAccept() ? TRUE : FALSE);
}

// A stored value longer than the typing limit is shown whole (the limit
// counts UTF-16 units here, so it becomes the shown text's length); once the
// value is edited the field takes the typing limit.
void ApplyCredentialLimit(HWND dialog, int id, std::size_t stateLimit)
{
    HWND field = ::GetDlgItem(dialog, id);
    const std::size_t shown = static_cast<std::size_t>(::GetWindowTextLengthW(field));
    const std::size_t limit = stateLimit > kMaxCredentialCharacters ? std::max(shown, stateLimit) : stateLimit;
    ::SendMessageW(field, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void Initialise(HWND dialog, DialogSession& session)
{
    const ConfigurationDialogState& state = session.state;
    // The limits are wide enough for the stored texts before they are set.
    ::SendDlgItemMessageW(dialog, IDC_USER_NAME, EM_LIMITTEXT, 0, 0);
    ::SendDlgItemMessageW(dialog, IDC_PASSWORD, EM_LIMITTEXT, 0, 0);
    SetFieldText(dialog, IDC_DATA_SOURCE, state.DataSource());
    SetFieldText(dialog, IDC_USER_NAME, state.UserName());
    SetFieldText(dialog, IDC_PASSWORD, state.Password());
    ApplyCredentialLimit(dialog, IDC_USER_NAME, state.UserNameFieldLimit());
    ApplyCredentialLimit(dialog, IDC_PASSWORD, state.PasswordFieldLimit());
    UpdateOkButton(dialog, state);
    session.initialised = true;
}

// An edit of the user name or password goes into the state; when the state
// cut it to the typing limit, the field shows the cut text.
void CredentialChanged(HWND dialog, int id, ConfigurationDialogState& state)
{
    const bool isUserName = id == IDC_USER_NAME;
    std::string text = FieldText(dialog, id);
    if (isUserName) {
        state.SetUserName(text);
    } else {
        state.SetPassword(text);
    }
    const std::string& kept = isUserName ? state.UserName() : state.Password();
    if (kept != text) {
        SetFieldText(dialog, id, kept);
    }
    SecureWipe(text);
    ApplyCredentialLimit(dialog, id, isUserName ? state.UserNameFieldLimit() : state.PasswordFieldLimit());
}

// OK: every field goes into the state; the dialog ends only when the state
// allows it, even if the command came while the button was disabled.
void Accept(HWND dialog, DialogSession& session)
{
    ConfigurationDialogState& state = session.state;
    state.SetDataSource(FieldText(dialog, IDC_DATA_SOURCE));
    state.SetUserName(FieldText(dialog, IDC_USER_NAME));
    std::string password = FieldText(dialog, IDC_PASSWORD);
    state.SetPassword(password);
    SecureWipe(password);
    if (state.CanAccept()) {
        session.initialised = false;
        ClearPasswordField(dialog);
        ::EndDialog(dialog, IDOK);
    }
}

void Cancel(HWND dialog, DialogSession& session)
{
    session.initialised = false;
    ClearPasswordField(dialog);
    ::EndDialog(dialog, IDCANCEL);
}

// The OK button follows the data source field as the user types.
void DataSourceChanged(HWND dialog, ConfigurationDialogState& state)
{
    state.SetDataSource(FieldText(dialog, IDC_DATA_SOURCE));
    UpdateOkButton(dialog, state);
}

template <typename Action>
INT_PTR Guarded(HWND dialog, DialogSession& session, Action action)
{
    try {
        return action();
    } catch (...) {
        session.failure = std::current_exception();
        ::EndDialog(dialog, IDABORT);
        return TRUE;
    }
}

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto& session = *reinterpret_cast<DialogSession*>(lParam);
        // TRUE: Windows gives the focus to the first field, the data source.
        return Guarded(dialog, session, [&] {
            Initialise(dialog, session);
            return TRUE;
        });
    }
    auto* session = reinterpret_cast<DialogSession*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (session == nullptr || message != WM_COMMAND) {
        return FALSE;
    }
    // Cancel, Escape and the close box all arrive as IDCANCEL.
    const int id = LOWORD(wParam);
    const int notification = HIWORD(wParam);
    return Guarded(dialog, *session, [&]() -> INT_PTR {
        if (id == IDOK) {
            Accept(dialog, *session);
            return TRUE;
        }
        if (id == IDCANCEL) {
            Cancel(dialog, *session);
            return TRUE;
        }
        if (id == IDC_DATA_SOURCE && notification == EN_CHANGE) {
            DataSourceChanged(dialog, session->state);
            return TRUE;
        }
        if ((id == IDC_USER_NAME || id == IDC_PASSWORD) && notification == EN_CHANGE && session->initialised) {
            CredentialChanged(dialog, id, session->state);
            return TRUE;
        }
        return FALSE;
    });
}

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&kModuleAnchor), &module)) {
        throw std::runtime_error(
            (boost::format("The adapter's own module could not be found (error %1%).") % ::GetLastError()).str());
    }
    return module;
}

void ShowMessage(const std::string& text, UINT icon)
{
    ::MessageBoxW(nullptr, ToWide(text).Data(), kMessageBoxCaption, MB_OK | icon);
}

}  // namespace

bool Win32ConfigurationDialogWindow::RunModal(ConfigurationDialogState& state)
{
    DialogSession session{state, nullptr};
    const INT_PTR result = ::DialogBoxParamW(ThisModule(), MAKEINTRESOURCEW(IDD_CONFIGURATION_DIALOG), nullptr,
                                             DialogProcedure, reinterpret_cast<LPARAM>(&session));
    if (session.failure) {
        std::rethrow_exception(session.failure);
    }
    if (result == -1) {
        throw std::runtime_error(
            (boost::format("The configuration dialog could not be created (error %1%).") % ::GetLastError()).str());
    }
    return result == IDOK;
}

void Win32ConfigurationDialogWindow::ShowInformation(const std::string& text)
{
    ShowMessage(text, MB_ICONINFORMATION);
}

void Win32ConfigurationDialogWindow::ShowError(const std::string& text)
{
    ShowMessage(text, MB_ICONERROR);
}

}  // namespace tessel
