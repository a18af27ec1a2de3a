#!/usr/bin/python3
# kwin_screenshot.py OUT.ppm X Y WIDTH HEIGHT: a part of KWin's workspace as
# a PPM, through KWin's ScreenShot2 D-Bus interface (which the session
# allows with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1). KWin writes the
# picture, premultiplied BGRA row by row, into a pipe that we hand it.
import os
import sys

import dbus

out, x, y, width, height = sys.argv[1], *map(int, sys.argv[2:6])
bus = dbus.SessionBus()
screenshot = dbus.Interface(bus.get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2'), 'org.kde.KWin.ScreenShot2')
read, write = os.pipe()
info = screenshot.CaptureWorkspace({'include-cursor': False, 'native-resolution': True}, dbus.types.UnixFd(write))
os.close(write)
chunks = []
while chunk := os.read(read, 1 << 20):
    chunks.append(chunk)
data = b''.join(chunks)
stride = int(info['stride'])
rgb = bytearray(width * height * 3)
for row in range(height):
    start = (y + row) * stride + x * 4
    bgra = data[start:start + width * 4]
    line = row * width * 3
    rgb[line + 0:line + width * 3:3] = bgra[2::4]
    rgb[line + 1:line + width * 3:3] = bgra[1::4]
    rgb[line + 2:line + width * 3:3] = bgra[0::4]
with open(out, 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (width, height))
    f.write(rgb)
