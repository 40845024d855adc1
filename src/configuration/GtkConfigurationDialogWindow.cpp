// The configuration dialog and its message boxes drawn with GTK 3. Built into
// the window module that only the dialog process loads; the host that loads
// the adapter library never maps GTK.

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <type_traits>

#include "configuration/ConfigurationDialogState.h"
#include "configuration/ConfigurationDialogWindow.h"

namespace tessel {

namespace {

constexpr char kDialogCaption[] = "Verdanta Configuration";
constexpr char kMessageBoxCaption[] = "Verdanta Tessel";

constexpr char kDataSourceHint[] =
    "The System Data Source name should match the name in the System DSN tab in the ODBC Data Source control panel.";
constexpr char kDataSourceLabel[] = "System Data Source name:";
constexpr char kCredentialsHint[] =
    "Provide the user name and password to use in the ODBC connection string used to connect to the database. "
    "Leave blank if you are using Windows authentication.";
constexpr char kUserNameLabel[] = "User name:";
constexpr char kPasswordLabel[] = "Password:";

// The dialog's layout in pixels, from its design in dialog units (one unit is
// a quarter of the average character width across, an eighth of the
// character height down; 1.5 and 1.625 pixels at the design font).
constexpr int kMargin = 10;           // 7 units
constexpr int kFieldWidth = 392;      // 261 units
constexpr int kLabelGap = 4;          // between a label and its field
constexpr int kGroupGap = 40;         // 26 units between the two groups
constexpr int kButtonWidth = 75;      // 50 units

// Owns a toplevel widget: destroys it and drops the extra reference that
// keeps the pointer valid even if something else destroyed it first.
struct WidgetDeleter {
    void operator()(GtkWidget* widget) const
    {
        gtk_widget_destroy(widget);
        g_object_unref(widget);
    }
};
using OwnedWindow = std::unique_ptr<GtkWidget, WidgetDeleter>;

OwnedWindow Own(GtkWidget* window)
{
    g_object_ref(window);
    return OwnedWindow(window);
}

// Lets the window system see a destroyed window go before anything else is
// shown or done.
void FlushEvents()
{
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }
}

// One entry field tied to one setter of the state; every change of the text
// goes into the state, and the OK button follows the state's rule.
struct FieldBinding {
    ConfigurationDialogState* state;
    GtkDialog* dialog;
    void (ConfigurationDialogState::*set)(std::string);
    // The field's character limit as the state sets it; null for no limit.
    std::size_t (ConfigurationDialogState::*limit)() const;
};

void OnFieldChanged(GtkEditable* editable, gpointer data)
{
    auto* binding = static_cast<FieldBinding*>(data);
    try {
        (binding->state->*binding->set)(gtk_entry_get_text(GTK_ENTRY(editable)));
    } catch (...) {
        // Out of memory: the state keeps its previous text; nothing may
        // unwind through GTK's C frames.
    }
    // A stored value longer than the typing limit is shown whole; once it is
    // edited the field takes the typing limit, and GTK cuts the text to it
    // (which comes back here as one more change).
    if (binding->limit != nullptr) {
        gtk_entry_set_max_length(GTK_ENTRY(editable), static_cast<gint>((binding->state->*binding->limit)()));
    }
    gtk_dialog_set_response_sensitive(binding->dialog, GTK_RESPONSE_OK, binding->state->CanAccept());
}

GtkWidget* AddLabel(GtkBox* box, const char* text, int marginTop, bool wrap)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    if (wrap) {
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 1);  // wrap at the field width, not the text's
        gtk_widget_set_size_request(label, kFieldWidth, -1);
    }
    gtk_widget_set_margin_top(label, marginTop);
    gtk_box_pack_start(box, label, FALSE, FALSE, 0);
    return label;
}

GtkWidget* AddEntry(GtkBox* box, const std::string& text, std::size_t maxCharacters, bool masked)
{
    GtkWidget* entry = gtk_entry_new();
    // The limit is set before the text, so that GTK and the state cut alike.
    gtk_entry_set_max_length(GTK_ENTRY(entry), static_cast<gint>(maxCharacters));
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    if (masked) {
        gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
        gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
    }
    gtk_widget_set_size_request(entry, kFieldWidth, -1);
    gtk_widget_set_margin_top(entry, kLabelGap);
    gtk_box_pack_start(box, entry, FALSE, FALSE, 0);
    return entry;
}

void Bind(GtkWidget* entry, FieldBinding& binding)
{
    g_signal_connect(entry, "changed", G_CALLBACK(OnFieldChanged), &binding);
}

void SetButtonWidth(GtkDialog* dialog, gint response)
{
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
    gtk_widget_set_size_request(button, kButtonWidth, -1);
}

void PlaceAsModal(GtkWindow* window, const char* caption)
{
    gtk_window_set_title(window, caption);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    // Stands in for a system-modal window: it stays above the others.
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

// A message box with an icon, the text and an OK button. GTK's own message
// dialog no longer shows an icon, which these boxes are meant to have.
void ShowMessage(const char* iconName, const std::string& text)
{
    const OwnedWindow window = Own(gtk_dialog_new());
    GtkDialog* box = GTK_DIALOG(window.get());
    PlaceAsModal(GTK_WINDOW(box), kMessageBoxCaption);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2 * kMargin);
    gtk_container_set_border_width(GTK_CONTAINER(row), kMargin);
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG),
                       FALSE, FALSE, 0);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(box)), row, TRUE, TRUE, 0);

    gtk_dialog_add_button(box, "OK", GTK_RESPONSE_OK);
    SetButtonWidth(box, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);
    gtk_widget_show_all(GTK_WIDGET(box));
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_OK));
    gtk_dialog_run(box);
    gtk_widget_hide(GTK_WIDGET(box));
    FlushEvents();
}

class GtkConfigurationDialogWindow final : public ConfigurationDialogWindow {
public:
    bool RunModal(ConfigurationDialogState& state) override
    {
        const OwnedWindow window = Own(gtk_dialog_new());
        GtkDialog* dialog = GTK_DIALOG(window.get());
        PlaceAsModal(GTK_WINDOW(dialog), kDialogCaption);

        GtkBox* box = GTK_BOX(gtk_dialog_get_content_area(dialog));
        gtk_container_set_border_width(GTK_CONTAINER(box), kMargin);

        // Packed in tab order: data source, user name, password, OK, Cancel.
        AddLabel(box, kDataSourceHint, 0, true);
        AddLabel(box, kDataSourceLabel, kLabelGap, false);
        GtkWidget* dataSource = AddEntry(box, state.DataSource(), 0, false);  // 0: no limit
        AddLabel(box, kCredentialsHint, kGroupGap, true);
        AddLabel(box, kUserNameLabel, kLabelGap, false);
        GtkWidget* userName = AddEntry(box, state.UserName(), state.UserNameFieldLimit(), false);
        AddLabel(box, kPasswordLabel, kLabelGap, false);
        GtkWidget* password = AddEntry(box, state.Password(), state.PasswordFieldLimit(), true);

        gtk_dialog_add_button(dialog, "OK", GTK_RESPONSE_OK);
        gtk_dialog_add_button(dialog, "Cancel", GTK_RESPONSE_CANCEL);
        SetButtonWidth(dialog, GTK_RESPONSE_OK);
        SetButtonWidth(dialog, GTK_RESPONSE_CANCEL);
        gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
        gtk_dialog_set_response_sensitive(dialog, GTK_RESPONSE_OK, state.CanAccept());

        FieldBinding dataSourceBinding{&state, dialog, &ConfigurationDialogState::SetDataSource, nullptr};
        FieldBinding userNameBinding{&state, dialog, &ConfigurationDialogState::SetUserName,
                                     &ConfigurationDialogState::UserNameFieldLimit};
        FieldBinding passwordBinding{&state, dialog, &ConfigurationDialogState::SetPassword,
                                     &ConfigurationDialogState::PasswordFieldLimit};
        Bind(dataSource, dataSourceBinding);
        Bind(userName, userNameBinding);
        Bind(password, passwordBinding);

        gtk_widget_show_all(GTK_WIDGET(dialog));
        gtk_widget_grab_focus(dataSource);

        // OK cannot be chosen while it is disabled; the loop keeps the rule
        // even against a response sent some other way.
        gint response = GTK_RESPONSE_NONE;
        do {
            response = gtk_dialog_run(dialog);
        } while (response == GTK_RESPONSE_OK && !state.CanAccept());

        // GTK_RESPONSE_NONE: something destroyed the window, its entries are
        // gone. Otherwise the entries stop feeding the state before the
        // window goes, and the password field is emptied rather than left
        // to linger.
        if (response == GTK_RESPONSE_NONE) {
            return false;
        }
        g_signal_handlers_disconnect_by_data(dataSource, &dataSourceBinding);
        g_signal_handlers_disconnect_by_data(userName, &userNameBinding);
        g_signal_handlers_disconnect_by_data(password, &passwordBinding);
        gtk_entry_set_text(GTK_ENTRY(password), "");
        gtk_widget_hide(GTK_WIDGET(dialog));
        FlushEvents();
        return response == GTK_RESPONSE_OK;
    }

    void ShowInformation(const std::string& text) override { ShowMessage("dialog-information", text); }

    void ShowError(const std::string& text) override { ShowMessage("dialog-error", text); }
};

std::string NoDisplayReason()
{
    const char* x11 = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && *x11 != '\0';
    const bool hasWayland = wayland != nullptr && *wayland != '\0';
    if (!hasX11 && !hasWayland) {
        return "no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).";
    }
    return std::string("the display could not be opened (") + (hasX11 ? "DISPLAY=" + std::string(x11) : "") +
           (hasX11 && hasWayland ? ", " : "") + (hasWayland ? "WAYLAND_DISPLAY=" + std::string(wayland) : "") + ").";
}

}  // namespace

}  // namespace tessel

extern "C" __attribute__((visibility("default"))) bool tessel_OpenConfigurationDialogWindow(
    std::uint32_t interfaceVersion, std::unique_ptr<tessel::ConfigurationDialogWindow>& window,
    std::string& reason) noexcept
{
    try {
        if (interfaceVersion != tessel::kDialogWindowInterfaceVersion) {
            reason = "the window module was built for another version of the adapter library.";
            return false;
        }
        if (!gtk_init_check(nullptr, nullptr)) {
            reason = tessel::NoDisplayReason();
            return false;
        }
        window = std::make_unique<tessel::GtkConfigurationDialogWindow>();
        return true;
    } catch (...) {
        reason.clear();  // out of memory: even the reason cannot be written
        return false;
    }
}

static_assert(std::is_same_v<decltype(&tessel_OpenConfigurationDialogWindow), tessel::DialogWindowFactory>,
              "the window module's entry must match the type the adapter calls it by");
