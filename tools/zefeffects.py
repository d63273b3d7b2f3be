"""zefeffects: the game's designed sound effects and ambience beds on the synthesiser of
tools/zefsynth.py (numpy); the commonest match sounds are in tools/zefsounddesign.py.

    render(design, seconds, rate, seed) -> numpy array of floats in -1..1

Each design is a function of its length, its sample rate and a seed, and gives the same samples
every time. A looped design (LOOPED) is made round a circle: its filtered noise wraps, its tones
turn a whole number of times over the length and its events that run past the end continue at
the start, so it repeats without a seam. Every design is levelled to its kind's loudness (LEVELS:
the loudest 0.4 s, in dBFS) under a peak of 0.9, so sounds of one kind sit at one level.
"""
import numpy as np

import zefsynth as zs
from zefsynth import TAU, bandpass, envelope, highpass, lowpass, noise, shaped, uniform


def _t(n, rate):
    return np.arange(n) / rate


def _whole(hertz, seconds):
    """The frequency nearest hertz that turns a whole number of times in seconds."""
    return max(1, round(hertz * seconds)) / seconds


def _place(out, wave, start, loop):
    n, total = len(wave), len(out)
    start = int(start) % total if loop else int(start)
    if loop:
        if n > total:
            np.add.at(out, (start + np.arange(n)) % total, wave)
            return
        first = min(n, total - start)
        out[start:start + first] += wave[:first]
        out[:n - first] += wave[first:]
    elif start < total:
        end = min(total, start + n)
        out[start:end] += wave[:end - start]


def _glide(n, rate, start, end, curve=1.0):
    """A sine gliding from start to end hertz."""
    k = np.linspace(0.0, 1.0, n) ** curve
    return np.sin(TAU * np.cumsum(start + (end - start) * k) / rate)


def _tones(t, hertz, partials, amps):
    return sum(a * np.sin(TAU * hertz * r * t) for r, a in zip(partials, amps))


def _chirp(rate, seed, low, high, seconds):
    """One bird's note: a fast warbling glide."""
    n = int(rate * seconds)
    u = uniform(3, seed)
    shape = np.sin(np.pi * np.linspace(0.0, 1.0, n)) ** 2
    hertz = low + (high - low) * (0.5 + 0.5 * np.sin(TAU * (12.0 + 18.0 * u[0]) * _t(n, rate) + u[1] * 6.0))
    return np.sin(TAU * np.cumsum(hertz) / rate) * shape


# Weapons, utilities, machines.

def sentry(n, rate, seed, seconds):
    # A sentry gun's servo: a motor's whine with gear teeth ticking over it.
    t = _t(n, rate)
    motor = _whole(95.0, seconds)
    whine = _tones(t, motor, (1, 2, 3, 5, 8), (1.0, 0.6, 0.4, 0.2, 0.15))
    whine *= 1.0 + 0.3 * np.sin(TAU * _whole(3.0, seconds) * t)
    grind = shaped(noise(n, seed), rate, bandpass(2400.0, 3.0), circular=True)
    teeth = 0.5 + 0.5 * np.sign(np.sin(TAU * _whole(24.0, seconds) * t))
    return whine * 0.5 + grind * teeth * 1.5


def beeps(n, rate, seed, seconds):
    # A lock-on: two quick rising beeps of a bright square-ish tone.
    t = _t(n, rate)
    out = np.zeros(n)
    for k, (start, hertz) in enumerate(((0.0, 1320.0), (seconds * 0.45, 1760.0))):
        length = int(rate * seconds * 0.35)
        m = min(length, n - int(start * rate))
        tone = _tones(t[:m], hertz, (1, 3, 5), (1.0, 0.33, 0.2)) * envelope(m, rate, 0.003, release=0.02)
        out[int(start * rate):int(start * rate) + m] += tone
    return out


def flutter(n, rate, seed, seconds):
    # Cloth flapping in the wind: dark wind with irregular fast flaps.
    wind = shaped(noise(n, seed), rate, lowpass(500.0, 2), circular=True)
    t = _t(n, rate)
    rate_hz = _whole(11.0, seconds)
    flaps = np.maximum(0.0, np.sin(TAU * rate_hz * t + 1.5 * np.sin(TAU * _whole(1.3, seconds) * t))) ** 3
    cloth = shaped(noise(n, seed + 1), rate, bandpass(900.0, 1.0), circular=True)
    return wind * 2.0 + cloth * flaps * 3.0


def gong(n, rate, seed, seconds):
    # A struck gong: inharmonic partials beating against each other, a soft mallet and a bloom.
    t = _t(n, rate)
    ratios = (1.0, 1.52, 2.08, 2.36, 2.91, 3.57, 4.21)
    out = np.zeros(n)
    for k, r in enumerate(ratios):
        f = 110.0 * r
        beat = 1.0 + 0.3 * np.sin(TAU * (0.7 + 0.4 * k) * t)
        out += np.sin(TAU * f * t) * np.exp(-t / (seconds * (0.5 - 0.05 * k))) * beat / (1.0 + 0.4 * k)
        out += 0.5 * np.sin(TAU * f * 1.003 * t) * np.exp(-t / (seconds * 0.3)) / (1.0 + 0.4 * k)
    mallet = shaped(noise(n, seed), rate, lowpass(800.0)) * envelope(n, rate, 0.002, 0.02)
    return out * envelope(n, rate, 0.004) + mallet


def propeller(n, rate, seed, seconds):
    # A bomber's engines: a low growl pulsed by the blades, two engines a little apart.
    t = _t(n, rate)
    out = np.zeros(n)
    for k, base in enumerate((62.0, 64.5)):
        f = _whole(base, seconds)
        blades = 0.6 + 0.4 * np.sin(TAU * _whole(base / 2.0, seconds) * t) ** 2
        out += _tones(t, f, (1, 2, 3, 4, 6), (1.0, 0.7, 0.5, 0.3, 0.2)) * blades
    rumble = shaped(noise(n, seed), rate, lowpass(350.0, 2), circular=True)
    return out * 0.4 + rumble * 3.0


def stampede(n, rate, seed, seconds):
    # A charging beast: heavy hoofbeats in a gallop, dust and a snort.
    out = np.zeros(n)
    u = uniform(64, seed)
    thump = zs.drum("tomlo", rate, seed) * 0.8
    thump[:int(rate * 0.45)] += zs.drum("kick", rate, seed)[:int(rate * 0.45)] * 0.6
    at, k = 0.0, 0
    while at < seconds:
        for offset, loud in ((0.0, 1.0), (0.09, 0.7), (0.18, 0.85)):
            _place(out, thump * loud * (0.8 + 0.2 * u[k % 64]), (at + offset) * rate, False)
            k += 1
        at += 0.42
    dust = shaped(noise(n, seed), rate, bandpass(700.0, 0.7)) * np.linspace(0.3, 1.0, n)
    m = int(rate * 0.35)
    snort = shaped(noise(m, seed + 2), rate, bandpass(450.0, 4.0)) * envelope(m, rate, 0.05, 0.08)
    _place(out, snort * 3.0, seconds * 0.55 * rate, False)
    return out + dust * 0.6


def inflate(n, rate, seed, seconds):
    # A bubble blown up: air rushing in and a rubbery tone stretching upwards.
    tone = _glide(n, rate, 180.0, 520.0, 0.7)
    wobble = 1.0 + 0.25 * np.sin(TAU * 9.0 * _t(n, rate))
    rubber = tone * wobble + 0.4 * _glide(n, rate, 360.0, 1040.0, 0.7)
    air = shaped(noise(n, seed), rate, bandpass(2200.0, 1.0)) * np.linspace(0.3, 1.0, n)
    return (rubber * 0.6 + air) * envelope(n, rate, 0.02, release=0.08)


def wobble(n, rate, seed, seconds):
    # A bubble wobbling: a soft low tone bending up and down, with a gloop.
    t = _t(n, rate)
    hertz = 240.0 + 90.0 * np.sin(TAU * 11.0 * t) * np.exp(-t / (seconds * 0.6))
    tone = np.sin(TAU * np.cumsum(hertz) / rate)
    return (tone + 0.35 * np.sin(2.0 * TAU * np.cumsum(hertz) / rate)) * envelope(n, rate, 0.01, seconds * 0.5)


def ufo(n, rate, seed, seconds):
    # A flying saucer's engine: two close hums beating, a pulsing glow of upper tones.
    t = _t(n, rate)
    a, b = _whole(140.0, seconds), _whole(143.0, seconds)
    hum = _tones(t, a, (1, 2, 3), (1.0, 0.5, 0.3)) + _tones(t, b, (1, 2, 3), (1.0, 0.5, 0.3))
    glow = _tones(t, _whole(880.0, seconds), (1, 1.5), (1.0, 0.6)) * (0.5 + 0.5 * np.sin(TAU * _whole(4.0, seconds) * t))
    air = shaped(noise(n, seed), rate, bandpass(1500.0, 2.0), circular=True)
    return hum * 0.4 + glow * 0.2 + air * 0.8


def beam(n, rate, seed, seconds):
    # A tractor beam: a shimmering chord, its notes trembling at different speeds.
    t = _t(n, rate)
    out = np.zeros(n)
    for k, f in enumerate((523.0, 659.0, 784.0, 1047.0)):
        trem = 0.6 + 0.4 * np.sin(TAU * _whole(3.0 + 1.7 * k, seconds) * t + k)
        out += np.sin(TAU * _whole(f, seconds) * t) * trem
    sparkle = shaped(noise(n, seed), rate, highpass(3000.0), circular=True)
    return out * 0.3 + sparkle * 0.4


def beamup(n, rate, seed, seconds):
    # The beam switching on: the chord rising into place out of a swell of sparkle.
    out = sum(_glide(n, rate, f * 0.5, f, 0.5) for f in (523.0, 659.0, 784.0)) / 3.0
    sparkle = shaped(noise(n, seed), rate, highpass(2500.0)) * np.linspace(0.2, 1.0, n)
    return (out + sparkle * 0.5) * envelope(n, rate, 0.05, release=0.1)


def warble(n, rate, seed, seconds):
    # An alien device at work: a theremin's warbling tone with a slow rise.
    t = _t(n, rate)
    hertz = 600.0 + 200.0 * t / seconds + 60.0 * np.sin(TAU * 7.0 * t)
    phase = TAU * np.cumsum(hertz) / rate
    voice = np.sin(phase) + 0.6 * np.sin(2.0 * phase + 0.5) + 0.45 * np.sin(3.0 * phase) + 0.25 * np.sin(5.0 * phase)
    # A second voice a fifth up, fluttering, and a ring of fast blips over them.
    fifth = np.sin(1.5 * phase) * (0.5 + 0.5 * np.sin(TAU * 13.0 * t))
    blips = np.sin(TAU * 2400.0 * t) * (np.sin(TAU * 9.0 * t) > 0.7) * 0.3
    return (voice + 0.6 * fifth + blips) * envelope(n, rate, 0.03, release=0.1)


def materialise(n, rate, seed, seconds):
    # A saucer appearing: falling sparkles over a hum that swells in.
    out = np.zeros(n)
    u = uniform(80, seed)
    for k in range(40):
        start = u[k] * seconds * 0.8
        length = 0.12
        m = int(rate * length)
        f = 1500.0 + 2500.0 * u[k + 40]
        blip = _glide(m, rate, f, f * 0.6) * envelope(m, rate, 0.002, 0.03)
        _place(out, blip * 0.3, start * rate, False)
    t = _t(n, rate)
    hum = _tones(t, 140.0, (1, 2, 3), (1.0, 0.5, 0.3)) * np.clip(t / seconds * 1.5, 0.0, 1.0)
    return out + hum * 0.4 * envelope(n, rate, 0.01, release=0.2)


def charge(n, rate, seed, seconds):
    # A rocket's power building: a rising engine tone with a growing roar under it.
    tone = _glide(n, rate, 110.0, 440.0, 1.2)
    tone2 = _glide(n, rate, 220.0, 880.0, 1.2)
    roar = shaped(noise(n, seed), rate, lowpass(900.0, 2)) * np.linspace(0.2, 1.0, n)
    return (tone * 0.5 + tone2 * 0.25 + roar * 2.0) * envelope(n, rate, 0.05, release=0.05)


def chargebeep(n, rate, seed, seconds):
    # A homing missile arming: beeps that quicken and rise over a soft hum.
    out = np.zeros(n)
    at, gap = 0.0, 0.3
    while at < seconds - 0.05:
        m = int(rate * 0.05)
        f = 900.0 + 900.0 * at / seconds
        _place(out, _tones(_t(m, rate), f, (1, 2, 3), (1.0, 0.5, 0.3)) * envelope(m, rate, 0.002, release=0.02),
               at * rate, False)
        at += gap
        gap = max(0.07, gap * 0.85)
    k = np.linspace(0.0, 1.0, n)
    phase = TAU * np.cumsum(200.0 + 100.0 * k) / rate
    hum = (np.sin(phase) + 0.5 * np.sin(2.0 * phase) + 0.35 * np.sin(3.0 * phase)) * 0.2
    return out + hum * envelope(n, rate, 0.05, release=0.05)


def creak(n, rate, seed, seconds):
    # A bow drawn: the wood and string creaking, a train of tiny slips through the bow's body.
    u = uniform(4000, seed)
    pulses = np.zeros(n)
    at, k = 0.0, 0
    while at < seconds:
        pulses[int(at * rate)] = 0.5 + 0.5 * u[k % 4000]
        speed = 40.0 + 90.0 * (at / seconds) + 20.0 * u[(k + 7) % 4000]
        at += 1.0 / speed
        k += 1
    body = sum(shaped(pulses, rate, bandpass(f, 8.0)) for f in (420.0, 1100.0, 2300.0))
    return body * envelope(n, rate, 0.05, release=0.1)


def tick(n, rate, seed, seconds):
    # A clock: tick and tock, the second lower, twice over the loop.
    out = np.zeros(n)
    for k, (at, pitch) in enumerate(((0.0, 2400.0), (0.5, 1800.0))):
        m = int(rate * 0.09)
        click = _tones(_t(m, rate), pitch, (1.0, 1.47, 2.21), (1.0, 0.6, 0.3)) * envelope(m, rate, 0.0005, 0.006)
        click += shaped(noise(m, seed + k), rate, bandpass(pitch * 1.5, 2.0)) * envelope(m, rate, 0.0003, 0.002)
        # The case: a short wooden knock under the escapement's click.
        click += _tones(_t(m, rate), pitch * 0.37, (1.0, 2.3), (1.0, 0.4)) * envelope(m, rate, 0.001, 0.018) * 0.8
        _place(out, click, at * seconds * rate, True)
    return out


def poof(n, rate, seed, seconds):
    # A crate arriving: a puff of air and a little sparkle.
    puff = shaped(noise(n, seed), rate, lowpass(1200.0)) * envelope(n, rate, 0.01, seconds * 0.2)
    chime = sum(_tones(_t(n, rate), f, (1, 2.76), (1.0, 0.3)) * envelope(n, rate, 0.002, 0.08)
                for f in (1568.0, 2093.0))
    shifted = np.zeros(n)
    _place(shifted, chime[: n - int(0.04 * rate)], 0.04 * rate, False)
    return puff * 2.0 + shifted * 0.3


def pickup(n, rate, seed, seconds):
    # Health collected: a quick rising arpeggio on a bright bell.
    out = np.zeros(n)
    for k, f in enumerate((784.0, 988.0, 1175.0, 1568.0)):
        m = n - int(k * 0.06 * rate)
        note = _tones(_t(m, rate), f, (1.0, 2.0, 3.0, 4.2), (1.0, 0.4, 0.2, 0.1)) * envelope(m, rate, 0.002, 0.15)
        _place(out, note, k * 0.06 * rate, False)
    return out


def ring(n, rate, seed, seconds):
    # An old telephone: two bells struck fast by the hammer, then a pause.
    t = _t(n, rate)
    striking = (t > 0.01) & (t < seconds * 0.55) & (np.sin(TAU * 20.0 * (t - 0.01)) > 0.0)
    hammer = np.zeros(n)
    hammer[np.flatnonzero(np.diff(striking.astype(int)) > 0) + 1] = 1.0
    bells = sum(shaped(hammer, rate, bandpass(f, 60.0), circular=True) for f in (1240.0, 1310.0, 2650.0))
    return bells


def error(n, rate, seed, seconds):
    # A refusal: a short low buzz of two detuned notes.
    t = _t(n, rate)
    buzz = sum(np.sign(np.sin(TAU * f * t)) for f in (155.0, 164.0))
    return shaped(buzz, rate, lowpass(1800.0)) * envelope(n, rate, 0.003, release=0.02)


def pop(n, rate, seed, seconds):
    # A cartoon pop: a falling blip over a puff.
    k = np.linspace(0.0, 1.0, n) ** 0.5
    phase = TAU * np.cumsum(900.0 + (250.0 - 900.0) * k) / rate
    blip = (np.sin(phase) + 0.6 * np.sin(2.0 * phase) + 0.35 * np.sin(3.0 * phase)) * envelope(n, rate, 0.001, 0.03)
    puff = shaped(noise(n, seed), rate, bandpass(1500.0, 1.0)) * envelope(n, rate, 0.0005, 0.02)
    return blip + puff * 2.5


def boing(n, rate, seed, seconds):
    # A spring: a twangy tone bending down and up as it settles.
    t = _t(n, rate)
    hertz = 330.0 * (1.0 + 0.35 * np.sin(TAU * 14.0 * t) * np.exp(-t / (seconds * 0.4)))
    phase = TAU * np.cumsum(hertz) / rate
    return (np.sin(phase) + 0.5 * np.sin(2.0 * phase) + 0.25 * np.sin(3.0 * phase)) * envelope(n, rate, 0.002,
                                                                                             seconds * 0.4)


def _swish(n, rate, seed, rising):
    shape = np.sin(np.pi * np.linspace(0.0, 1.0, n)) ** 1.5
    low = shaped(noise(n, seed), rate, bandpass(700.0, 1.2))
    high = shaped(noise(n, seed + 1), rate, bandpass(3000.0, 1.2))
    mix = np.linspace(0.0, 1.0, n) if rising else np.linspace(1.0, 0.0, n)
    tone = _glide(n, rate, 500.0, 1100.0) if rising else _glide(n, rate, 1100.0, 500.0)
    return (low * (1.0 - mix) + high * mix) * shape * 2.0 + tone * shape * 0.15


def swishup(n, rate, seed, seconds):
    # A menu item sweeping in: air brightening, a faint rising tone.
    return _swish(n, rate, seed, True)


def swishdown(n, rate, seed, seconds):
    # A menu item leaving: air darkening, a faint falling tone.
    return _swish(n, rate, seed, False)


def slide(n, rate, seed, seconds):
    # A panel sliding: a short soft swish that ends in a light tap.
    swish = shaped(noise(n, seed), rate, bandpass(1800.0, 0.8)) * np.sin(np.pi * np.linspace(0.0, 1.0, n)) ** 2
    m = int(rate * 0.03)
    tap = _tones(_t(m, rate), 1400.0, (1.0, 2.3), (1.0, 0.4)) * envelope(m, rate, 0.0005, 0.006)
    out = swish * 1.5
    _place(out, tap * 0.5, n - m - int(rate * 0.02), False)
    return out


def page(n, rate, seed, seconds):
    # A page turned: paper's crackly rustle rising and a soft flap at the end.
    u = uniform(800, seed)
    crackle = np.zeros(n)
    for k in range(int(120 * seconds) + 1):
        crackle[int(u[k] * (n - 1))] = u[k + 400] - 0.5
    rustle = shaped(noise(n, seed), rate, bandpass(3500.0, 1.5)) * 0.3 + shaped(crackle, rate, bandpass(4500.0, 1.2)) * 4.0
    m = int(rate * 0.06)
    flap = shaped(noise(m, seed + 3), rate, lowpass(700.0)) * envelope(m, rate, 0.003, 0.015)
    out = rustle * np.sin(np.pi * np.linspace(0.0, 1.0, n))
    _place(out, flap * 2.0, n * 0.7, False)
    return out


def dice(n, rate, seed, seconds):
    # Dice in a cup: a clatter of small hard knocks, thinning out.
    out = np.zeros(n)
    u = uniform(200, seed)
    at, k = 0.0, 0
    while at < seconds - 0.02:
        m = int(rate * 0.02)
        f = 2000.0 + 2500.0 * u[k % 200]
        knock = _tones(_t(m, rate), f, (1.0, 1.6), (1.0, 0.5)) * envelope(m, rate, 0.0003, 0.003)
        _place(out, knock * (1.0 - at / seconds), at * rate, False)
        at += 0.008 + 0.03 * u[(k + 100) % 200] * (1.0 + at / seconds * 2.0)
        k += 1
    return out


def button(n, rate, seed, seconds):
    # A big mechanical button: press and spring back, two clacks.
    out = np.zeros(n)
    for at, f in ((0.0, 1500.0), (0.12, 1900.0)):
        m = int(rate * 0.05)
        clack = _tones(_t(m, rate), f, (1.0, 2.4, 3.9), (1.0, 0.5, 0.3)) * envelope(m, rate, 0.0004, 0.008)
        clack += shaped(noise(m, seed), rate, lowpass(3000.0)) * envelope(m, rate, 0.0003, 0.004)
        _place(out, clack, at * rate, False)
    return out


def ratchet(n, rate, seed, seconds):
    # A lever pulled: a ratchet's pawl clicking over its teeth, slowing, then a clunk.
    out = np.zeros(n)
    at, gap = 0.0, 0.018
    while at < seconds * 0.75:
        m = int(rate * 0.012)
        click = shaped(noise(m, seed), rate, bandpass(2800.0, 3.0)) * envelope(m, rate, 0.0003, 0.002)
        _place(out, click, at * rate, False)
        at += gap
        gap *= 1.06
    m = int(rate * 0.1)
    clunk = _tones(_t(m, rate), 180.0, (1.0, 2.7), (1.0, 0.4)) * envelope(m, rate, 0.001, 0.03)
    _place(out, clunk * 1.5, seconds * 0.78 * rate, False)
    return out


def _arpeggio(n, rate, notes, gap):
    out = np.zeros(n)
    for k, f in enumerate(notes):
        m = n - int(k * gap * rate)
        if m <= 0:
            break
        note = _tones(_t(m, rate), f, (1.0, 3.93), (1.0, 0.3)) * envelope(m, rate, 0.001, 0.12)
        _place(out, note, k * gap * rate, False)
    return out


def jingle(n, rate, seed, seconds):
    # A machine waking: a bright marimba run up.
    return _arpeggio(n, rate, (523.0, 659.0, 784.0, 1047.0, 1319.0), seconds / 6.0)


def jingledown(n, rate, seed, seconds):
    # The machine closing: the run coming down.
    return _arpeggio(n, rate, (1319.0, 1047.0, 784.0, 659.0, 523.0), seconds / 6.0)


def clunk(n, rate, seed, seconds):
    # A reel stopping or nudged: a heavy metal clunk with a short ring.
    body = _tones(_t(n, rate), 140.0, (1.0, 2.3, 3.1), (1.0, 0.5, 0.3)) * envelope(n, rate, 0.001, 0.05)
    ring_ = _tones(_t(n, rate), 1250.0, (1.0, 1.33), (1.0, 0.6)) * envelope(n, rate, 0.001, 0.08)
    hit = shaped(noise(n, seed), rate, lowpass(2500.0)) * envelope(n, rate, 0.0003, 0.006)
    return body + ring_ * 0.25 + hit


def reels(n, rate, seed, seconds):
    # Reels spinning: a fast, even clicking over a whirr, looped.
    t = _t(n, rate)
    out = np.zeros(n)
    clicks = int(round(seconds * 18.0))
    for k in range(clicks):
        m = int(rate * 0.015)
        click = shaped(noise(m, seed + k % 3), rate, bandpass(2200.0 + 300.0 * (k % 3), 3.0)) * envelope(
            m, rate, 0.0003, 0.003)
        _place(out, click, k * seconds / clicks * rate, True)
    whirr = _tones(t, _whole(90.0, seconds), (1, 2, 3), (1.0, 0.5, 0.25)) * 0.1
    return out + whirr


# The world and its beds.

def _gusts(n, rate, seconds, seed, slow):
    """A slow, smooth loudness curve (0.3 to 1) that loops over the length."""
    t = _t(n, rate)
    u = uniform(6, seed)
    curve = sum(np.sin(TAU * _whole(slow * (1.0 + k * 0.7), seconds) * t + TAU * u[k]) / (k + 1) for k in range(3))
    return 0.65 + 0.35 * curve / 1.84


def _wind(n, rate, seed, seconds):
    # Wind: dark noise whose loudness and brightness rise and fall in gusts.
    gust = _gusts(n, rate, seconds, seed, 0.15)
    low = shaped(noise(n, seed), rate, bandpass(300.0, 0.8), circular=True)
    high = shaped(noise(n, seed + 1), rate, bandpass(900.0, 2.0), circular=True)
    return (low * gust + high * gust ** 3 * 0.6) * 2.0


def _sea(n, rate, seed, seconds):
    # Waves on a shore: swells of noise, each breaking brighter and drawing back.
    t = _t(n, rate)
    waves = max(1, round(seconds / 6.5))
    phase = (t * waves / seconds) % 1.0
    swell = np.where(phase < 0.35, phase / 0.35, np.exp(-(phase - 0.35) / 0.25))
    wash = shaped(noise(n, seed), rate, lowpass(700.0, 1), circular=True)
    foam = shaped(noise(n, seed + 1), rate, bandpass(2500.0, 0.7), circular=True)
    return wash * swell * 2.0 + foam * swell ** 3 * 1.2


def _birds(n, rate, seed, seconds, count, low, high):
    out = np.zeros(n)
    u = uniform(count * 5, seed)
    for k in range(count):
        start = u[k] * seconds
        notes = 1 + int(u[k + count] * 4)
        for j in range(notes):
            length = 0.06 + 0.1 * u[(k + 2 * count + j) % len(u)]
            chirp = _chirp(rate, seed + k * 7 + j, low * (1.0 + 0.2 * u[(k + 3 * count) % len(u)]), high, length)
            _place(out, chirp * (0.5 + 0.5 * u[(k + 4 * count) % len(u)]), (start + j * (length + 0.04)) * rate, True)
    return out


def _crickets(n, rate, seed, seconds):
    t = _t(n, rate)
    pulse = (np.sin(TAU * _whole(30.0, seconds) * t) > 0.3) * (np.sin(TAU * _whole(1.25, seconds) * t) > -0.2)
    return np.sin(TAU * _whole(4200.0 if rate > 9000 else 3500.0, seconds) * t) * shaped(pulse.astype(float), rate,
                                                                                         lowpass(300.0), circular=True)


def _clanks(n, rate, seed, seconds, count):
    out = np.zeros(n)
    u = uniform(count * 2, seed)
    anvil = shaped(zs.drum("anvil", rate, seed), rate, lowpass(2500.0))
    for k in range(count):
        _place(out, anvil * (0.2 + 0.3 * u[k + count]), u[k] * seconds * rate, True)
    return out


def wind(n, rate, seed, seconds):
    return _wind(n, rate, seed, seconds)


def rain(n, rate, seed, seconds):
    # Rain: a soft wash and many small drops, each a tiny falling ping.
    wash = shaped(noise(n, seed), rate, bandpass(2500.0, 0.6), circular=True) * 0.5
    drops = np.zeros(n)
    u = uniform(int(seconds * 140) * 3, seed)
    count = int(seconds * 140)
    for k in range(count):
        m = int(rate * 0.012)
        f = 2500.0 + 3500.0 * u[k + count]
        drop = _glide(m, rate, f, f * 0.7) * envelope(m, rate, 0.0003, 0.003)
        _place(drops, drop * (0.2 + 0.8 * u[k + 2 * count]), u[k] * n, True)
    return wash + drops * 0.5


def bed_arabian(n, rate, seed, seconds):
    # The desert: a dry wind with sand hissing in the gusts, a far bird now and then.
    return _wind(n, rate, seed, seconds) + _birds(n, rate, seed + 5, seconds, 3, 1800.0, 2600.0) * 0.15


def bed_building(n, rate, seed, seconds):
    # The building site: wind between the girders and far-off metal clanks.
    return _wind(n, rate, seed, seconds) * 0.8 + _clanks(n, rate, seed + 3, seconds, 5) + \
        _birds(n, rate, seed + 9, seconds, 3, 2200.0, 3200.0) * 0.1


def bed_camelot(n, rate, seed, seconds):
    # The castle meadow: a light breeze and songbirds.
    return _wind(n, rate, seed, seconds) * 0.5 + _birds(n, rate, seed + 5, seconds, 20, 2000.0, 3800.0) * 0.6


def bed_prehistoric(n, rate, seed, seconds):
    # The primeval shore: the sea, insects and calling birds.
    return _sea(n, rate, seed, seconds) + _crickets(n, rate, seed, seconds) * 0.06 + \
        _birds(n, rate, seed + 5, seconds, 10, 1200.0, 2800.0) * 0.45


def bed_wildwest(n, rate, seed, seconds):
    # The plains: a long wind and crickets.
    return _wind(n, rate, seed, seconds) + _crickets(n, rate, seed + 1, seconds) * 0.08


def bed_coast(n, rate, seed, seconds):
    # Any other land: the sea, the wind and a few gulls.
    return _sea(n, rate, seed, seconds) * 0.8 + _wind(n, rate, seed + 1, seconds) * 0.4 + \
        _birds(n, rate, seed + 5, seconds, 6, 1400.0, 2400.0) * 0.2


# The loudness of each kind (the loudest 0.4 s, dBFS) and the designs of each kind.
LEVELS = {"effect": -16.0, "ui": -20.0, "loop": -20.0, "bed": -24.0}
KINDS = {
    "effect": ("gong", "stampede", "inflate", "wobble", "beamup", "warble", "materialise", "charge", "chargebeep",
               "creak", "poof", "pickup", "beeps"),
    "ui": ("error", "pop", "boing", "swishup", "swishdown", "slide", "page", "dice", "button", "ratchet", "jingle",
           "jingledown", "clunk"),
    "loop": ("sentry", "flutter", "propeller", "ufo", "beam", "tick", "ring", "reels", "wind", "rain"),
    "bed": ("bed_arabian", "bed_building", "bed_camelot", "bed_prehistoric", "bed_wildwest", "bed_coast"),
}
DESIGNS = tuple(d for kind in KINDS.values() for d in kind)
LOOPED = KINDS["loop"] + KINDS["bed"]


def loudness(x, rate):
    """The loudest 0.4 s (or the whole sound when shorter), in dBFS."""
    w = max(1, min(len(x), int(rate * 0.4)))
    running = np.concatenate([[0.0], np.cumsum(np.square(x))])
    return 10.0 * np.log10(np.max(running[w:] - running[:-w]) / w + 1e-20)


def render(design, seconds, rate, seed):
    if design not in DESIGNS:
        raise ValueError(f"no design {design!r}")
    n = max(16, int(rate * seconds))
    x = globals()[design](n, rate, int(seed), seconds)[:n].astype(np.float64)
    if design in LOOPED:
        x -= np.mean(x)
    else:
        x = zs.fade_edges(x, rate, 0.003)
    kind = next(k for k, names in KINDS.items() if design in names)
    # To the kind's level, the peaks then bent under 0.9 by at most about 3 dB: a spiky sound
    # (a click, a knock) stays a little quieter rather than being squashed.
    gain = 10.0 ** ((LEVELS[kind] - loudness(x, rate)) / 20.0)
    peak = np.max(np.abs(x)) or 1.0
    x *= min(gain, 1.3 / peak)
    return zs.limit(x, 0.9, 0.6)
