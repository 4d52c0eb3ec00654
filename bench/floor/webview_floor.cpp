// The floor under the shell's start-up: the least a program can do to show a page of its own in
// WebKitGTK. One undecorated GTK window holding one web view with one script-message handler
// loads a blank page that posts a message from its first animation frame; the program then prints
//
//     rendered <seconds on the monotonic clock>
//
// on standard output and stays up until SIGTERM or SIGINT, so a script can read its memory.
//
//     webview_floor [--acceleration default|never|always] [--size WIDTHxHEIGHT]
//
// The acceleration policy stays the engine's own unless asked; the size defaults to a taskbar's
// on a 1920-pixel-wide screen. bench/shell_startup.py runs it beside the shell.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

namespace {

constexpr const char* kHandlerName = "floor";
constexpr const char* kBlankPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>"
    "requestAnimationFrame(() => window.webkit.messageHandlers.floor.postMessage('rendered'));"
    "</script></body></html>";

struct Options {
    std::optional<WebKitHardwareAccelerationPolicy> acceleration;
    int width = 1920;
    int height = 48;
};

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool parseAcceleration(std::string_view value, Options& options) {
    if (value == "default") return true;
    if (value == "never") {
        options.acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
        return true;
    }
    if (value == "always") {
        options.acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
        return true;
    }
    return false;
}

std::optional<Options> parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view name = argv[i];
        if (name == "--acceleration" && parseAcceleration(argv[i + 1], options)) continue;
        if (name == "--size" && std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2 &&
            options.width > 0 && options.height > 0)
            continue;
        return std::nullopt;
    }
    if (argc % 2 == 0) return std::nullopt;
    return options;
}

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer reported) {
    auto* hasReported = static_cast<bool*>(reported);
    if (*hasReported) return;
    *hasReported = true;
    std::printf("rendered %.6f\n", monotonicSeconds());
    std::fflush(stdout);
}

gboolean onTerminate(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parseArguments(argc, argv);
    if (!options) {
        std::fputs("usage: webview_floor [--acceleration default|never|always] [--size WIDTHxHEIGHT]\n",
                   stderr);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("webview_floor: no display\n", stderr);
        return 1;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), options->width, options->height);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    bool hasReported = false;
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(onMessage), &hasReported);
    webkit_user_content_manager_register_script_message_handler(content, kHandlerName);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    if (options->acceleration) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         *options->acceleration);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kBlankPage, "about:blank");
    gtk_widget_show_all(window);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, onTerminate, loop);
    g_unix_signal_add(SIGINT, onTerminate, loop);
    g_main_loop_run(loop);

    gtk_widget_destroy(window);
    g_object_unref(content);
    g_main_loop_unref(loop);
    return 0;
}
