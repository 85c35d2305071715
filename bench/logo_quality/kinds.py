"""Writes the pictures that tell the default's choice apart, 640x480 PNGs,
into the folder given (and the logo at 2560x1920 and 320x240 for the fit
to reduce and enlarge): flat colour (a logo with anti-aliased edges, pixel
art enlarged by whole pixels, a screenshot with text) and the kinds that
want the error carried (a gradient sky, a photo-like texture)."""
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

out = sys.argv[1]
W, H = 640, 480
rng = random.Random(24)

# A logo: discs, a ring and a bar in five flat colours, drawn four times
# larger and reduced, so that every edge is anti-aliased.
def logo(scale):
    image = Image.new("RGB", (int(W * scale), int(H * scale)), (250, 248, 240))
    d = ImageDraw.Draw(image)
    k = scale / 4
    d.ellipse((600 * k, 300 * k, 1800 * k, 1500 * k), fill=(200, 30, 40))
    d.ellipse((900 * k, 600 * k, 1500 * k, 1200 * k), fill=(250, 248, 240))
    d.ellipse((1700 * k, 200 * k, 2400 * k, 900 * k), fill=(20, 60, 150))
    d.rectangle((300 * k, 1500 * k, 2300 * k, 1700 * k), fill=(30, 30, 30))
    d.polygon([(200 * k, 200 * k), (700 * k, 250 * k), (400 * k, 900 * k)], fill=(240, 180, 20))
    return image

big = logo(4)
big.resize((W, H), Image.LANCZOS).save(f"{out}/logo.png")
# The same logo left to kavrin-logo's fit: as drawn (the fit reduces it)
# and drawn at half the frame with hard edges (the fit enlarges it).
big.save(f"{out}/logo-large.png")
logo(0.5).save(f"{out}/logo-small.png")

# Pixel art: an 80x60 scene of houses, trees and sky,
# enlarged eight times by whole pixels.
art = Image.new("RGB", (80, 60), (110, 170, 230))
a = ImageDraw.Draw(art)
a.rectangle((0, 45, 79, 59), fill=(70, 150, 60))
colours = [(160, 70, 50), (190, 120, 80), (120, 100, 90), (200, 190, 170), (140, 40, 40)]
for i, x in enumerate(range(2, 78, 16)):
    a.rectangle((x, 25 + i % 3, x + 11, 45), fill=colours[i % 5])
    a.polygon([(x - 1, 25 + i % 3), (x + 6, 18 + i % 3), (x + 12, 25 + i % 3)], fill=(90, 40, 40))
    for wx in (x + 2, x + 7):
        a.rectangle((wx, 30, wx + 2, 32), fill=(250, 220, 90))
    a.rectangle((x + 4, 38, x + 6, 45), fill=(90, 60, 30))
for x in range(5, 80, 13):
    a.rectangle((x, 47, x + 1, 53), fill=(100, 70, 40))
    a.ellipse((x - 3, 41, x + 4, 48), fill=(40, 110, 40))
a.ellipse((60, 3, 70, 13), fill=(255, 240, 150))
# Shading, as pixel artists draw it: each pixel of the ground and walls a
# little lighter or darker, so that the scene holds far more than 16 colours.
for y in range(18, 60):
    for x in range(80):
        c = art.getpixel((x, y))
        if c != (110, 170, 230):
            k = rng.choice((-18, -9, 0, 9, 18))
            art.putpixel((x, y), tuple(min(255, max(0, v + k)) for v in c))
art.resize((W, H), Image.NEAREST).save(f"{out}/pixel-art.png")

# A screenshot: a window with a title bar, panels and anti-aliased text.
shot = Image.new("RGB", (W, H), (236, 236, 236))
s = ImageDraw.Draw(shot)
s.rectangle((0, 0, W, 28), fill=(48, 84, 150))
s.rectangle((10, 40, 190, 470), fill=(255, 255, 255), outline=(180, 180, 180))
s.rectangle((200, 40, 630, 470), fill=(255, 255, 255), outline=(180, 180, 180))
try:
    font = ImageFont.truetype("DejaVuSans.ttf", 13)
    title = ImageFont.truetype("DejaVuSans-Bold.ttf", 14)
except OSError:
    font = title = ImageFont.load_default()
s.text((10, 6), "Program Manager - C:\\WINDOWS", font=title, fill=(255, 255, 255))
for i in range(24):
    s.text((20, 50 + 17 * i), f"Folder {i:02d}", font=font, fill=(20, 20, 20))
    s.text((210, 50 + 17 * i), "The quick brown fox jumps over the lazy dog %d" % i, font=font,
           fill=(40, 40, 90) if i % 5 else (160, 30, 30))
shot.save(f"{out}/screenshot.png")

# A sky: deep blue at the top to a warm haze at the horizon.
sky = Image.new("RGB", (W, H))
top, bottom = (30, 70, 160), (250, 190, 140)
sky.putdata([tuple(int(t + (b - t) * (y / (H - 1)) ** 1.3 + 0.5) for t, b in zip(top, bottom))
             for y in range(H) for x in range(W)])
sky.save(f"{out}/sky.png")

# A photo-like texture: blurred noise over a soft gradient, with grain.
noise = Image.new("L", (W // 4, H // 4))
noise.putdata([rng.randrange(256) for _ in range(W * H // 16)])
noise = noise.resize((W, H), Image.BICUBIC).filter(ImageFilter.GaussianBlur(3))
grain = [rng.randrange(-12, 13) for _ in range(W * H)]
photo = Image.new("RGB", (W, H))
photo.putdata([(min(255, max(0, n // 2 + x // 6 + g)), min(255, max(0, n * 3 // 4 + 20 + g)),
                min(255, max(0, 200 - n // 2 - y // 5 + g)))
               for (n, g, x, y) in ((noise.getpixel((i % W, i // W)), grain[i], i % W, i // W)
                                    for i in range(W * H))])
photo.save(f"{out}/texture.png")

# Noise: every pixel its own colour, the search's hardest case.
rnd = Image.new("RGB", (W, H))
rnd.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(W * H)])
rnd.save(f"{out}/noise.png")

# Both kinds in one: the screenshot's right panel shows the texture.
mixed = shot.copy()
mixed.paste(photo.crop((0, 0, 420, 420)), (205, 45))
mixed.save(f"{out}/mixed.png")
