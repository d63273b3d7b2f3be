"""zefsounddesign: the game's designed sound effects, synthesised from noise, tones, filters and
envelopes (no recording goes into them). Each design is a function of its length, its sample rate
and a seed, and gives the same samples every time (a fixed generator, no library randomness).

    render(design, seconds, rate, seed) -> list of floats in -1..1

Designs:
  blast   an explosion: a sharp crack, a falling low thump and a long rumble of dark noise; the
          longer it lasts, the deeper and slower its rumble (small, medium and large blasts)
  shot    a gun shot: a bright crack over a short low punch and a quick dark tail
  splash  a body into water: a falling plop, then bright spray that thins into a few drips
  thud    a soft blow on earth (a Grib landing, a crate): dark noise over a low knock
  click   a menu click: a short bright tick
  whoosh  a swish through the air (a rope thrown, a swing): noise whose brightness rises and falls
  jet     a jetpack's burner, looped: a dark roar over a low fluttering hum
  hiss    gas escaping, looped: bright hiss that swells and ebbs a little
  crowd   a cheering crowd: many voices, each a breath of noise through its own vowel, swelling
          in at different moments and dying away together

A looped design ends where it began: its last moments are blended into its first, and its tones
turn a whole number of times over the loop, so it repeats without a click.
"""
import math

DESIGNS = ("blast", "shot", "splash", "thud", "click", "whoosh", "jet", "hiss", "crowd")
# Designs that are played looped (see the module text).
LOOPED = ("jet", "hiss")


class Noise:
    """White noise from a fixed linear congruential generator."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 1) & 0x7FFFFFFF

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def lowpass_coefficient(cutoff, rate):
    """The one-pole low-pass filter's coefficient for the cutoff in Hz."""
    return 1.0 - math.exp(-2.0 * math.pi * min(cutoff, rate * 0.45) / rate)


def envelope(t, attack, decay):
    """A fast rise over attack seconds, then an exponential fall with the time constant decay."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def blast(frames, rate, noise, seconds):
    out = []
    depth = min(1.0, seconds / 1.2)  # 0.5: a small blast, 1: a large one
    rumble = rumble2 = crack = 0.0
    rumble_k = lowpass_coefficient(260.0 - 140.0 * depth, rate)
    crack_k = lowpass_coefficient(4000.0, rate)
    phase = 0.0
    for i in range(frames):
        t = i / rate
        n = noise.next()
        # Two poles, so the rumble is dark rather than hissing.
        rumble += rumble_k * (n - rumble)
        rumble2 += rumble_k * (rumble - rumble2)
        crack += crack_k * (n - crack)
        # The thump falls from 90 to 35 Hz.
        phase += 2.0 * math.pi * (35.0 + 55.0 * math.exp(-t / 0.08)) / rate
        value = (crack * envelope(t, 0.001, 0.025) * 0.9 + math.sin(phase) * envelope(t, 0.004, 0.12 + 0.1 * depth) *
                 0.8 + rumble2 * envelope(t, 0.01, seconds * 0.28) * 6.0)
        out.append(value * fade_out(i, frames))
    return out


def shot(frames, rate, noise, seconds):
    out = []
    bright = dark = previous = 0.0
    dark_k = lowpass_coefficient(700.0, rate)
    phase = 0.0
    for i in range(frames):
        t = i / rate
        n = noise.next()
        # The crack: noise less its slow part (a high-pass), gone in a few milliseconds.
        bright = 0.85 * (bright + n - previous)
        previous = n
        dark += dark_k * (n - dark)
        phase += 2.0 * math.pi * (160.0 - 80.0 * min(1.0, t / 0.05)) / rate
        value = (bright * envelope(t, 0.0005, 0.012) * 0.9 + math.sin(phase) * envelope(t, 0.001, 0.03) * 0.7 +
                 dark * envelope(t, 0.002, seconds * 0.3) * 1.6)
        out.append(value * fade_out(i, frames))
    return out


def splash(frames, rate, noise, seconds):
    out = []
    spray = low = 0.0
    spray_k = lowpass_coefficient(5000.0, rate)
    low_k = lowpass_coefficient(900.0, rate)
    phase = 0.0
    drip_phase = 0.0
    drip_at = int(rate * 0.25)
    for i in range(frames):
        t = i / rate
        n = noise.next()
        spray += spray_k * (n - spray)
        low += low_k * (n - low)
        band = spray - low  # the spray's hiss, between the two cutoffs
        phase += 2.0 * math.pi * (320.0 * math.exp(-t / 0.06) + 90.0) / rate
        value = math.sin(phase) * envelope(t, 0.003, 0.05) * 0.8 + band * envelope(t, 0.02, seconds * 0.25) * 2.2
        # A few drips after the spray: short rising blips.
        if i >= drip_at:
            drip_t = (i - drip_at) / rate
            drip_phase += 2.0 * math.pi * (700.0 + 9000.0 * drip_t) / rate
            value += math.sin(drip_phase) * math.exp(-drip_t / 0.012) * 0.25
            if drip_t > 0.09:
                drip_at = i + int(rate * (0.06 + 0.1 * (noise.next() + 1.0)))
                drip_phase = 0.0
        out.append(value * fade_out(i, frames))
    return out


def thud(frames, rate, noise, seconds):
    out = []
    dark = 0.0
    dark_k = lowpass_coefficient(400.0, rate)
    phase = 0.0
    for i in range(frames):
        t = i / rate
        dark += dark_k * (noise.next() - dark)
        phase += 2.0 * math.pi * (110.0 - 50.0 * min(1.0, t / 0.06)) / rate
        value = math.sin(phase) * envelope(t, 0.002, 0.04) * 0.8 + dark * envelope(t, 0.002, seconds * 0.25) * 2.5
        out.append(value * fade_out(i, frames))
    return out


def click(frames, rate, noise, seconds):
    out = []
    for i in range(frames):
        t = i / rate
        value = math.sin(2.0 * math.pi * 2200.0 * t) * 0.5 + math.sin(2.0 * math.pi * 3300.0 * t) * 0.2
        value = value * envelope(t, 0.0005, 0.006) + noise.next() * envelope(t, 0.0002, 0.002) * 0.3
        out.append(value * fade_out(i, frames))
    return out


def whoosh(frames, rate, noise, seconds):
    out = []
    state = 0.0
    for i in range(frames):
        shape = math.sin(math.pi * i / frames)  # rises and falls over the sound
        state += lowpass_coefficient(300.0 + 3500.0 * shape, rate) * (noise.next() - state)
        out.append(state * shape * 2.5)
    return out


def whole_turns(frequency, seconds):
    """The frequency nearest the given one that turns a whole number of times in the length."""
    return max(1, round(frequency * seconds)) / seconds


def seamless(design, frames, rate, noise, seconds):
    """The looped design's samples with the sound after its end blended into its start."""
    blend = min(frames // 4, int(rate * 0.03))
    samples = design(frames + blend, rate, noise, seconds)
    for i in range(blend):
        weight = i / blend
        samples[i] = samples[i] * weight + samples[frames + i] * (1.0 - weight)
    return samples[:frames]


def jet(frames, rate, noise, seconds):
    out = []
    roar = roar2 = 0.0
    roar_k = lowpass_coefficient(900.0, rate)
    hum = whole_turns(55.0, seconds)
    flutter = whole_turns(7.0, seconds)
    for i in range(frames):
        t = i / rate
        n = noise.next()
        roar += roar_k * (n - roar)
        roar2 += roar_k * (roar - roar2)
        wobble = 1.0 + 0.25 * math.sin(2.0 * math.pi * flutter * t)
        value = roar2 * 5.0 * wobble + math.sin(2.0 * math.pi * hum * t) * 0.35 * wobble + n * 0.04
        out.append(value)
    return out


def hiss(frames, rate, noise, seconds):
    out = []
    previous = bright = 0.0
    swell = whole_turns(0.7, seconds)
    for i in range(frames):
        t = i / rate
        n = noise.next()
        bright = 0.7 * (bright + n - previous)  # a high-pass: the hiss without its rumble
        previous = n
        out.append(bright * (0.8 + 0.2 * math.sin(2.0 * math.pi * swell * t)))
    return out


def crowd(frames, rate, noise, seconds):
    voices = []
    for _ in range(14):
        # A vowel's resonance somewhere between an "o" and an "e", a start within the first
        # quarter, and a voice of its own loudness.
        centre = 450.0 + 900.0 * (noise.next() + 1.0) / 2.0
        start = seconds * 0.25 * (noise.next() + 1.0) / 2.0
        loudness = 0.6 + 0.4 * (noise.next() + 1.0) / 2.0
        radius = math.exp(-math.pi * 180.0 / rate)
        angle = 2.0 * math.pi * centre / rate
        voices.append([2.0 * radius * math.cos(angle), -radius * radius, start, loudness, 0.0, 0.0])
    out = []
    for i in range(frames):
        t = i / rate
        value = 0.0
        for voice in voices:
            a1, a2, start, loudness, y1, y2 = voice
            y = noise.next() * 0.05 + a1 * y1 + a2 * y2
            voice[4], voice[5] = y, y1
            if t >= start:
                value += y * loudness * envelope(t - start, 0.12, seconds * 0.45)
        out.append(value * fade_out(i, frames))
    return out


def fade_out(i, frames):
    """A short fade over the last 5 ms' worth of frames, so no sound ends in a click."""
    tail = min(frames, 110)
    return 1.0 if i < frames - tail else (frames - i) / tail


def render(design, seconds, rate, seed):
    """The design's samples, scaled so that the loudest is at 0.9."""
    if design not in DESIGNS:
        raise ValueError(f"no design {design!r}")
    frames = max(1, int(rate * seconds))
    maker = globals()[design]
    if design in LOOPED:
        samples = seamless(maker, frames, rate, Noise(seed), seconds)
    else:
        samples = maker(frames, rate, Noise(seed), seconds)
    peak = max(abs(s) for s in samples) or 1.0
    return [s * 0.9 / peak for s in samples]
