/* Measures, from outside the program, what a person at the screen sees.
 *
 *   xkeylag keys WINDOW KEY PX PY CX CY PRESSES
 *     Presses KEY (an X keysym name) PRESSES times through XTest and prints,
 *     per press, the milliseconds until the 4 x 4 pixels at window point
 *     PX,PY show the colour they showed after a first, calibrating press;
 *     after each press a click at window point CX,CY hides what the key
 *     showed again. A press that shows nothing within 3 s prints "nan".
 *   xkeylag frames WINDOW X Y W H SECONDS
 *     Prints, one a line, the milliseconds between successive changes of
 *     the window's rectangle X,Y,W,H seen through the Damage extension over
 *     SECONDS (changes less than 2 ms apart count as one).
 *
 * Exit 0: done; 1: the calibration or a click saw nothing change; 2: bad use. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display *display;
static Window window;
static int damageEvent;
static Damage damage;

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sleepMs(double ms)
{
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&t, NULL);
}

/* The 4 x 4 pixels' one colour with bit 24 set, or 0 when they are not all
 * one colour. */
static unsigned long regionColour(int x, int y)
{
    XImage *image = XGetImage(display, window, x, y, 4, 4, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    unsigned long first = (XGetPixel(image, 0, 0) & 0xffffff) | 0x1000000; /* black too */
    for (int i = 0; i < 16; i++)
        if (((XGetPixel(image, i % 4, i / 4) & 0xffffff) | 0x1000000) != first)
            first = 0;
    XDestroyImage(image);
    return first;
}

/* Waits until the region's colour is (want) or is not (!want) colour, waking
 * at each change of the window; returns the
 * milliseconds taken, or -1 after timeoutMs. Each look is a round trip to
 * the server, so between changes it looks only every 20 ms. */
static double waitColour(int x, int y, unsigned long colour, int want, double start, double timeoutMs)
{
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
        }
        if ((regionColour(x, y) == colour) == want)
            return nowMs() - start;
        if (nowMs() - start > timeoutMs)
            return -1;
        poll(&fd, 1, 20);
    }
}

static void origin(int *x, int *y)
{
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

static void press(KeyCode code)
{
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
}

static void click(int x, int y)
{
    int ox, oy;
    origin(&ox, &oy);
    XTestFakeMotionEvent(display, -1, ox + x, oy + y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}

static int keys(char **argv)
{
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[0]));
    const int px = atoi(argv[1]), py = atoi(argv[2]), cx = atoi(argv[3]), cy = atoi(argv[4]);
    const int presses = atoi(argv[5]);
    const unsigned long before = regionColour(px, py);
    press(code);
    sleepMs(1500);
    const unsigned long shown = regionColour(px, py);
    click(cx, cy);
    if (!shown || shown == before || waitColour(px, py, shown, 0, nowMs(), 3000) < 0)
        return 1;
    for (int i = 0; i < presses; i++) {
        /* Off the beat of the frames, and the clicks far enough apart not
         * to make a double click, which would not hide anything. */
        sleepMs(500 + rand() % 300);
        XSync(display, False);
        /* Timed from before the key is sent: on a busy machine this process
         * may lose the processor as soon as the key is out. */
        const double sent = nowMs();
        press(code);
        const double ms = waitColour(px, py, shown, 1, sent, 3000);
        if (ms < 0)
            printf("nan\n");
        else
            printf("%.2f\n", ms);
        fflush(stdout);
        sleepMs(100);
        click(cx, cy);
        if (waitColour(px, py, shown, 0, nowMs(), 3000) < 0) {
            fprintf(stderr, "xkeylag: the click did not hide what the key showed\n");
            return 1;
        }
    }
    return 0;
}

static int frames(char **argv)
{
    const int x = atoi(argv[0]), y = atoi(argv[1]), w = atoi(argv[2]), h = atoi(argv[3]);
    const double end = nowMs() + atof(argv[4]) * 1000;
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    double last = -1;
    while (nowMs() < end) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type != damageEvent + XDamageNotify)
                continue;
            const XDamageNotifyEvent *d = (const XDamageNotifyEvent *)&e;
            if (d->area.x >= x + w || d->area.y >= y + h || d->area.x + d->area.width <= x
                || d->area.y + d->area.height <= y)
                continue;
            const double t = nowMs();
            if (last >= 0 && t - last >= 2)
                printf("%.2f\n", t - last);
            if (last < 0 || t - last >= 2)
                last = t;
        }
        poll(&fd, 1, 5);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3 || !(display = XOpenDisplay(NULL)))
        return 2;
    window = strtoul(argv[2], NULL, 0);
    int damageError, major, minor, opcode;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)
        || !XTestQueryExtension(display, &opcode, &major, &minor, &minor))
        return 2;
    damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    int rc = 2;
    if (!strcmp(argv[1], "keys") && argc == 9)
        rc = keys(argv + 3);
    else if (!strcmp(argv[1], "frames") && argc == 8)
        rc = frames(argv + 3);
    XCloseDisplay(display);
    return rc;
}
