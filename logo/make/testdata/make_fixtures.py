"""Writes the picture files the logo-making tests read, with Pillow, into
the folder given."""
import sys

from PIL import Image

out = sys.argv[1]
RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)

wide = Image.new("RGB", (200, 100), RED)
wide.save(f"{out}/wide-red.png")

halves = Image.new("RGB", (200, 100), GREEN)
halves.paste(RED, (100, 0, 200, 100))
halves.save(f"{out}/halves.png")

for fmt, ext in [("JPEG", "jpg"), ("GIF", "gif"), ("BMP", "bmp"), ("WEBP", "webp"), ("TIFF", "tif")]:
    halves.save(f"{out}/halves.{ext}", fmt)

clear = Image.new("RGBA", (64, 48), (10, 20, 30, 0))
clear.save(f"{out}/clear.png")

Image.new("L", (64, 48), 100).save(f"{out}/grey.png")

# A picture in four colours: stripes and squares.
four = Image.new("RGB", (640, 480), (250, 250, 250))
for y in range(0, 480, 40):
    four.paste((200, 30, 30), (0, y, 640, y + 20))
for x in range(0, 640, 80):
    four.paste((20, 40, 160), (x, 100, x + 40, 140))
    four.paste((30, 140, 60), (x + 40, 300, x + 80, 340))
four.save(f"{out}/four.png")

with open(f"{out}/not-a-picture.png", "w") as f:
    f.write("just some text\n")

# Icons and pixel art, each pixel its own colour, and what fitting them by
# whole pixels (Pillow's nearest neighbour) and unscaled (cut to the frame)
# on a blue background gives, as raw 640x480 RGB.
def pattern(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7) % 256)
                   for y in range(height) for x in range(width)])
    return image

def framed(image):
    frame = Image.new("RGB", (640, 480), BLUE)
    frame.paste(image, ((640 - image.width) // 2, (480 - image.height) // 2))
    return frame.tobytes()

for name, (width, height), factor in [("icon32", (32, 32), 15), ("sprite", (100, 50), 6),
                                      ("tall", (7, 481), 0), ("big", (700, 500), 0)]:
    picture = pattern(width, height)
    picture.save(f"{out}/{name}.png")
    if factor:
        zoomed = picture.resize((width * factor, height * factor), Image.NEAREST)
        open(f"{out}/{name}.pixels.rgb", "wb").write(framed(zoomed))
    if width <= 640 and height <= 480:
        open(f"{out}/{name}.none.rgb", "wb").write(framed(picture))
    else:
        left, top = (width - 640) // 2, (height - 480) // 2
        open(f"{out}/{name}.none.rgb", "wb").write(
            framed(picture.crop((max(left, 0), max(top, 0), max(left, 0) + min(width, 640),
                                 max(top, 0) + min(height, 480)))))

# The fit's geometry against two peers: sharp edges (a vertical one in red,
# a horizontal one in green), a smooth pattern, and flat shapes with hard
# edges and lines one pixel wide, enlarged and reduced to 640x480 by
# Pillow's Lanczos and by ImageMagick's (contained, covered, stretched), as
# raw RGB, with the source's pixels as raw RGB too.
import math
import subprocess

from PIL import ImageDraw

def edges(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([(230 if x >= width // 2 else 20, 200 if y >= height // 2 else 40, 128)
                   for y in range(height) for x in range(width)])
    return image

def waves(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([(int(128 + 100 * math.sin(x * 0.9) * math.cos(y * 0.4)),
                    int(128 + 90 * math.sin((x + 2 * y) * 0.3)), (x * 4 + y * 2) % 256)
                   for y in range(height) for x in range(width)])
    return image

def shapes(width, height):
    image = Image.new("RGB", (width, height), (250, 248, 240))
    draw = ImageDraw.Draw(image)
    w, h = width / 40, height / 30
    draw.rectangle((3 * w, 18 * h, 37 * w, 24 * h), fill=(30, 30, 30))
    draw.ellipse((5 * w, 3 * h, 19 * w, 16 * h), fill=(200, 30, 40))
    draw.ellipse((9 * w, 7 * h, 15 * w, 12 * h), fill=(250, 248, 240))
    draw.line((24 * w, 2 * h, 24 * w, 16 * h), fill=(20, 60, 150))
    draw.line((26 * w, 10 * h, 38 * w, 10 * h), fill=(240, 180, 20))
    return image

# Cover: resized to fill, the middle kept; stretch: each side on its own.
def pillow_fit(image, how):
    if how != "cover":
        return image.resize((640, 480), Image.LANCZOS)
    scale = max(640 / image.width, 480 / image.height)
    width, height = round(image.width * scale), round(image.height * scale)
    left, top = (width - 640) // 2, (height - 480) // 2
    return image.resize((width, height), Image.LANCZOS).crop((left, top, left + 640, top + 480))

magick_fit = {"contain": ["-resize", "640x480"], "stretch": ["-resize", "640x480!"],
              "cover": ["-resize", "640x480^", "-gravity", "center", "-extent", "640x480"]}

for name, image, how in [("edges-small", edges(64, 48), "contain"),
                         ("edges-big", edges(1280, 960), "contain"),
                         ("waves", waves(96, 72), "contain"),
                         ("shapes-small", shapes(200, 150), "contain"),
                         ("shapes-big", shapes(1000, 750), "contain"),
                         ("shapes-wide", shapes(1000, 600), "cover"),
                         ("shapes-strip", shapes(1000, 150), "stretch")]:
    image.save(f"{out}/{name}.png")
    open(f"{out}/{name}.source.rgb", "wb").write(image.tobytes())
    open(f"{out}/{name}.pillow.rgb", "wb").write(pillow_fit(image, how).tobytes())
    subprocess.run(["convert", f"{out}/{name}.png", "-filter", "Lanczos", *magick_fit[how],
                    "-depth", "8", f"rgb:{out}/{name}.magick.rgb"], check=True)
