/* xping WINDOW [TIMEOUT_MS]: sends the window's client a _NET_WM_PING and
 * waits for it to come back to the root window, as a window manager does to
 * tell a hung program. Exit 0: answered; 1: no answer in time; 2: bad use. */
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long elapsedMs(const struct timespec *since)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since->tv_sec) * 1000 + (now.tv_nsec - since->tv_nsec) / 1000000;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const Window window = strtoul(argv[1], NULL, 0);
    const long timeoutMs = argc > 2 ? strtol(argv[2], NULL, 10) : 5000;
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return 2;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    /* Qt answers with StructureNotify, others with SubstructureNotify. */
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);

    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)ping;
    event.xclient.data.l[1] = (long)(time(NULL) & 0x7fffffff); /* our token */
    event.xclient.data.l[2] = (long)window;
    const long token = event.xclient.data.l[1];
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);

    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    for (long left = timeoutMs; left > 0; left = timeoutMs - elapsedMs(&start)) {
        while (XPending(display)) {
            XEvent reply;
            XNextEvent(display, &reply);
            if (reply.type == ClientMessage && reply.xclient.message_type == protocols
                && (Atom)reply.xclient.data.l[0] == ping && reply.xclient.data.l[1] == token
                && (Window)reply.xclient.data.l[2] == window) {
                XCloseDisplay(display);
                return 0;
            }
        }
        poll(&fd, 1, (int)left);
    }
    XCloseDisplay(display);
    return 1;
}
