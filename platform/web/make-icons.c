/* SPDX-License-Identifier: MIT */
/* make-icons DRAWING SIZE MARGIN OUT.png: the drawing (icon.txt, one
 * character a pixel) as a PNG of SIZE by SIZE pixels, each pixel of the
 * drawing a square of whole pixels, centred, with at least MARGIN
 * hundredths of SIZE of background on each side. The app's icons keep
 * 22 hundredths, so that the drawing stays within the round part that a
 * phone's mask leaves (the middle four fifths). Indexed colour, deflated
 * by zlib: a few hundred bytes an icon. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

enum { most = 64 };

static char pixels[most][most + 2];
static int width, height;
static char keys[16];
static unsigned char colours[16][3];
static int palette;

static int fail(const char* what) {
    fprintf(stderr, "make-icons: %s\n", what);
    return 1;
}

static int read_drawing(const char* name) {
    FILE* in = fopen(name, "r");
    if (in == NULL) return fail("cannot read the drawing");
    char line[256];
    while (fgets(line, sizeof line, in) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        unsigned rgb = 0;
        if (line[0] == ';' || line[0] == '\0') continue;
        if (line[1] == '=' && sscanf(line + 2, "%6x", &rgb) == 1) {
            if (palette == 16) return fail("more than 16 colours");
            keys[palette] = line[0];
            colours[palette][0] = (unsigned char)(rgb >> 16);
            colours[palette][1] = (unsigned char)(rgb >> 8);
            colours[palette][2] = (unsigned char)rgb;
            palette++;
        } else {
            if (height == most || strlen(line) > most) return fail("the drawing is too large");
            if (height > 0 && (int)strlen(line) != width) return fail("rows of different lengths");
            width = (int)strlen(line);
            strcpy(pixels[height++], line);
        }
    }
    fclose(in);
    return palette == 0 || height == 0 ? fail("no colours or no rows") : 0;
}

static int colour_of(char key) {
    for (int i = 0; i < palette; i++) {
        if (keys[i] == key) return i;
    }
    return -1;
}

static void put32(unsigned char* at, uint32_t value) {
    at[0] = (unsigned char)(value >> 24);
    at[1] = (unsigned char)(value >> 16);
    at[2] = (unsigned char)(value >> 8);
    at[3] = (unsigned char)value;
}

static void chunk(FILE* out, const char* type, const unsigned char* data, uint32_t size) {
    unsigned char head[8];
    put32(head, size);
    memcpy(head + 4, type, 4);
    fwrite(head, 1, 8, out);
    if (size > 0) fwrite(data, 1, size, out);
    uLong crc = crc32(0, head + 4, 4);
    crc = crc32(crc, data, size);
    unsigned char tail[4];
    put32(tail, (uint32_t)crc);
    fwrite(tail, 1, 4, out);
}

int main(int argc, char** argv) {
    if (argc != 5) return fail("usage: make-icons DRAWING SIZE MARGIN OUT.png");
    if (read_drawing(argv[1]) != 0) return 1;
    const int size = atoi(argv[2]);
    const int margin = atoi(argv[3]);
    const int room = size - 2 * (size * margin + 99) / 100;
    const int scale = room / (width > height ? width : height);
    if (size <= 0 || size > 4096 || margin < 0 || scale < 1) return fail("no room for the drawing");
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (colour_of(pixels[y][x]) < 0) return fail("a colour the drawing does not name");
        }
    }
    const int left = (size - scale * width) / 2;
    const int top = (size - scale * height) / 2;

    /* One byte a pixel, each row after its filter byte (none). */
    const size_t stride = (size_t)size + 1;
    unsigned char* raw = calloc(stride, (size_t)size);
    if (raw == NULL) return fail("out of memory");
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const int dx = x - left;
            const int dy = y - top;
            int index = 0;
            if (dx >= 0 && dy >= 0 && dx < scale * width && dy < scale * height) {
                index = colour_of(pixels[dy / scale][dx / scale]);
            }
            raw[(size_t)y * stride + 1 + (size_t)x] = (unsigned char)index;
        }
    }
    uLongf packed_size = compressBound((uLong)(stride * (size_t)size));
    unsigned char* packed = malloc(packed_size);
    if (packed == NULL) return fail("out of memory");
    if (compress2(packed, &packed_size, raw, (uLong)(stride * (size_t)size), 9) != Z_OK) {
        return fail("zlib failed");
    }

    FILE* out = fopen(argv[4], "wb");
    if (out == NULL) return fail("cannot write the icon");
    fwrite("\x89PNG\r\n\x1a\n", 1, 8, out);
    unsigned char header[13] = {0};
    put32(header, (uint32_t)size);
    put32(header + 4, (uint32_t)size);
    header[8] = 8;  /* bits a pixel */
    header[9] = 3;  /* indexed colour */
    chunk(out, "IHDR", header, sizeof header);
    chunk(out, "PLTE", &colours[0][0], (uint32_t)palette * 3);
    chunk(out, "IDAT", packed, (uint32_t)packed_size);
    chunk(out, "IEND", NULL, 0);
    free(raw);
    free(packed);
    return fclose(out) == 0 ? 0 : fail("cannot write the icon");
}
