/*
 * Shows a GTK file chooser without blocking and hands the chosen path, or nothing, to a
 * completion. beginGtkOpenPanel allocates the state and returns once the dialog is up; onResponse
 * later frees the state and the dialog and answers. Allowing the type "app" switches the panel to
 * choosing folders, whose extension is then checked on acceptance.
 */
#include "platform/linux/GtkOpenPanel.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace qvt::host {

namespace {

// The allowed extensions must already be in lower case, since only the path's is lowered here.
// "/opt/Tool.APP/" loses its slash and yields "app".
bool hasExtension(const std::string& path, const std::vector<std::string>& extensions) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = name.substr(name.rfind('/') + 1);
    auto dot = name.rfind('.');
    // A name whose only dot comes first, such as ".app", has no extension.
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

struct OpenDialog {
    OpenPanelSpec spec;
    OpenPanelCompletion completion;
    bool choosesPackages = false;

    static void onResponse(GtkDialog* dialog, gint response, gpointer data) {
        auto* self = static_cast<OpenDialog*>(data);
        std::optional<std::string> chosen;
        if (response == GTK_RESPONSE_ACCEPT) {
            // GTK returns a newly allocated string the caller must free, or null when the choice
            // has no local path; the completion then gets nothing, as on cancel.
            if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                chosen = file;
                g_free(file);
            }
            // A folder that is not a package of an allowed kind cannot be chosen; the panel stays.
            if (chosen && self->choosesPackages && !hasExtension(*chosen, self->spec.allowedFileTypes))
                return;
        }
        // Moved out first because the state is deleted before the call. The dialog is gone by
        // then, so the completion may open another panel.
        OpenPanelCompletion completion = std::move(self->completion);
        gtk_widget_destroy(GTK_WIDGET(dialog));
        delete self;
        if (completion) completion(std::move(chosen));
    }
};

std::vector<std::string> lowerCased(std::vector<std::string> extensions) {
    for (auto& extension : extensions) {
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    return extensions;
}

}  // namespace

void beginGtkOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion) {
    // The state holds its own copy of the spec, since the caller's may be gone when the answer
    // comes.
    auto* state = new OpenDialog{spec, std::move(completion)};
    state->spec.allowedFileTypes = lowerCased(spec.allowedFileTypes);
    const auto& types = state->spec.allowedFileTypes;
    // Other allowed types beside "app" then also name folders: onResponse accepts any folder with
    // a listed extension.
    state->choosesPackages = std::find(types.begin(), types.end(), "app") != types.end();
    GtkFileChooserAction action =
        state->choosesPackages || (spec.canChooseDirectories && !spec.canChooseFiles)
            ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
            : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(spec.title.c_str(), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                    "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
    // An empty list sets no filter and leaves every file on offer. Packages get none either, as
    // onResponse checks them.
    if (!state->choosesPackages && !types.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        for (const auto& extension : types) gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), filter);
    }
    // The dialog opens in the home folder rather than in the recently used files, where a typed
    // folder cannot be chosen; it asks for the keyboard, as a dialog the user has just called up.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
    g_signal_connect(dialog, "response", G_CALLBACK(OpenDialog::onResponse), state);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace qvt::host
