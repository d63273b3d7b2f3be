"""zefsynth: the synthesiser under the game's music and designed sounds, on numpy alone.

Everything is made from sines, partials, envelopes and filtered noise; nothing is recorded. The
noise comes from a hash of the sample index and a seed (not numpy's generators, whose streams may
change between versions), so the same seed gives the same samples on every machine.

    noise(n, seed)                          white noise in -1..1
    shaped(x, rate, response)               x through a zero-phase filter given by its gain curve
    lowpass / highpass / bandpass(...)      gain curves for shaped()
    note(timbre, hertz, seconds, rate, seed) one note of an instrument (with its release tail)
    drum(kind, rate, seed)                  one hit of a drum or percussion instrument
    room(x, rate, seconds, seed, circular)  x through a small synthetic room (a noise reverb)
    TIMBRES, DRUMS                          the names note() and drum() take
"""
import numpy as np

TAU = 2.0 * np.pi
_GOLDEN = np.uint64(0x9E3779B97F4A7C15)
_MIX1 = np.uint64(0xBF58476D1CE4E5B9)
_MIX2 = np.uint64(0x94D049BB133111EB)


def _hash(index, seed):
    """splitmix64 of the indices under the seed: 64 well-mixed bits each."""
    z = index.astype(np.uint64) * _GOLDEN + np.uint64((seed * 0x94D049BB133111EB) % (1 << 64))
    z = (z ^ (z >> np.uint64(30))) * _MIX1
    z = (z ^ (z >> np.uint64(27))) * _MIX2
    return z ^ (z >> np.uint64(31))


def noise(n, seed):
    """n samples of white noise in -1..1."""
    bits = _hash(np.arange(int(n), dtype=np.uint64), int(seed)) >> np.uint64(11)
    return bits.astype(np.float64) / float(1 << 52) - 1.0


def uniform(count, seed):
    """count numbers in 0..1 (for choices: timing, loudness, where a bird sings)."""
    return (noise(count, seed ^ 0x5A5A) + 1.0) * 0.5


def shaped(x, rate, response, circular=False):
    """x filtered by a zero-phase filter whose gain at each frequency response(hertz) gives.
    A one-shot is padded so the filter's ring does not wrap into its start; a loop (circular)
    wraps on purpose, so it stays seamless."""
    n = len(x)
    pad = 0 if circular else min(n, int(rate * 0.05)) + 64
    spectrum = np.fft.rfft(np.concatenate([x, np.zeros(pad)]))
    hertz = np.fft.rfftfreq(n + pad, 1.0 / rate)
    return np.fft.irfft(spectrum * response(hertz), n + pad)[:n]


def lowpass(cutoff, order=2):
    return lambda f: 1.0 / np.sqrt(1.0 + (f / cutoff) ** (2 * order))


def highpass(cutoff, order=2):
    return lambda f: 1.0 / np.sqrt(1.0 + (cutoff / np.maximum(f, 1e-3)) ** (2 * order))


def bandpass(centre, q):
    def gain(f):
        ratio = np.maximum(f, 1e-3) / centre
        return 1.0 / np.sqrt(1.0 + (q * (ratio - 1.0 / ratio)) ** 2)
    return gain


def envelope(n, rate, attack, decay=None, release=0.0, hold=None):
    """Linear attack, then either an exponential fall (decay, seconds) or a level held for hold
    seconds; release fades the last seconds to silence."""
    t = np.arange(n) / rate
    env = np.minimum(1.0, t / max(attack, 1e-4))
    if decay is not None:
        env *= np.exp(-np.maximum(t - attack, 0.0) / decay)
    if release > 0.0:
        end = n / rate
        env *= np.clip((end - t) / release, 0.0, 1.0)
    return env


def fade_edges(x, rate, seconds=0.004):
    """A few milliseconds of fade in and out, so a one-shot starts and ends on silence."""
    k = min(len(x) // 2, max(1, int(rate * seconds)))
    ramp = np.linspace(0.0, 1.0, k)
    x = x.copy()
    x[:k] *= ramp
    x[-k:] *= ramp[::-1]
    return x


def partials(hertz, n, rate, ratios, amps, decays, vibrato=(0.0, 0.0, 0.0), detune=0.0, seed=1):
    """A sum of sine partials: ratio of the fundamental, amplitude and decay time (None holds)
    each. vibrato = (depth as a fraction, rate in Hz, delay in seconds)."""
    t = np.arange(n) / rate
    depth, speed, delay = vibrato
    if depth > 0.0:
        swell = np.clip((t - delay) / 0.3, 0.0, 1.0)
        wobble = 1.0 + depth * swell * np.sin(TAU * speed * t)
        base = np.cumsum(wobble) / rate
    else:
        base = t
    phases = uniform(len(ratios), seed)
    out = np.zeros(n)
    for k, (ratio, amp, decay) in enumerate(zip(ratios, amps, decays)):
        f = hertz * ratio * (1.0 + detune * (k % 3 - 1))
        if f >= rate * 0.45 or amp == 0.0:
            continue
        wave = np.sin(TAU * f * base + TAU * phases[k])
        if decay is not None:
            wave *= np.exp(-t / decay)
        out += amp * wave
    return out


def _harmonic(count, tilt, odd_only=False):
    ratios = [k for k in range(1, count + 1) if not odd_only or k % 2]
    return ratios, [1.0 / k ** tilt for k in ratios]


def note(timbre, hertz, seconds, rate, seed=1):
    """One note of the named instrument lasting seconds (held part), with its tail after."""
    make = TIMBRES[timbre]
    return make(float(hertz), float(seconds), rate, seed)


def _pluck(bright, sustain, count=14, inharmonic=0.0, body=0.0):
    def make(f, seconds, rate, seed):
        tail = min(sustain * 3.0, 2.5)
        n = int(rate * (seconds + tail))
        ratios = [k * np.sqrt(1.0 + inharmonic * k * k) for k in range(1, count + 1)]
        amps = [(1.0 / k ** (1.6 - bright)) * (0.6 if k == 2 else 1.0) for k in range(1, count + 1)]
        decays = [sustain / (1.0 + 0.35 * (k - 1)) for k in range(1, count + 1)]
        x = partials(f, n, rate, ratios, amps, decays, seed=seed)
        # The pick: a short bright breath of noise at the start.
        click = shaped(noise(n, seed), rate, bandpass(min(f * 4.0, rate * 0.4), 1.2)) * envelope(n, rate, 0.0005, 0.006)
        x = x * envelope(n, rate, 0.002) + click * (0.3 + body)
        # Damped once the note is let go.
        t = np.arange(n) / rate
        x *= np.where(t < seconds, 1.0, np.exp(-(t - seconds) / (0.08 + sustain * 0.1)))
        return fade_edges(x, rate, 0.002)
    return make


def _sustained(ratios, amps, attack, release, vibrato=(0.0, 0.0, 0.0), detune=0.0, breath=0.0, swell=0.0,
               brass=0.0):
    def make(f, seconds, rate, seed):
        n = int(rate * (seconds + release))
        if brass > 0.0:
            # Brass: the upper partials come in after the fundamental as the note blooms.
            t = np.arange(n) / rate
            bloom = np.clip(t / (attack * 2.5), 0.0, 1.0)
            x = np.zeros(n)
            for k, (r, a) in enumerate(zip(ratios, amps)):
                x += partials(f, n, rate, [r], [a], [None], vibrato, seed=seed + k) * bloom ** (1.0 + brass * k)
        else:
            x = partials(f, n, rate, ratios, amps, [None] * len(ratios), vibrato, seed=seed)
            if detune > 0.0:
                x += partials(f * (1.0 + detune), n, rate, ratios, amps, [None] * len(ratios), vibrato, seed=seed + 7)
                x += partials(f * (1.0 - detune), n, rate, ratios, amps, [None] * len(ratios), vibrato, seed=seed + 13)
                x /= 2.0
        if breath > 0.0:
            x += shaped(noise(n, seed), rate, bandpass(f * 2.0, 2.0)) * breath * 3.0
        t = np.arange(n) / rate
        env = np.minimum(1.0, t / attack) * np.where(t < seconds, 1.0, np.exp(-(t - seconds) / (release / 3.0)))
        if swell:
            env *= 1.0 + swell * np.sin(np.pi * np.clip(t / max(seconds, 0.05), 0.0, 1.0))
        return fade_edges(x * env, rate, 0.003)
    return make


def _struck(ratios, amps, decays, mallet=0.4):
    def make(f, seconds, rate, seed):
        n = int(rate * (max(decays) * 3.0 + 0.05))
        x = partials(f, n, rate, ratios, amps, list(decays), seed=seed)
        knock = shaped(noise(n, seed), rate, lowpass(min(f * 3.0, rate * 0.4))) * envelope(n, rate, 0.0005, 0.004)
        return fade_edges(x * envelope(n, rate, 0.001) + knock * mallet, rate, 0.002)
    return make


def _reed(f, seconds, rate, seed):
    ratios = list(range(1, 12))
    amps = [1.0 / k if k % 2 else 0.45 / k for k in ratios]
    return _sustained(ratios, amps, 0.03, 0.12, vibrato=(0.006, 5.5, 0.25), detune=0.0025)(f, seconds, rate, seed)


def _choir(f, seconds, rate, seed):
    ratios = list(range(1, 16))
    # An "ah": partials near the vowel's resonances (700 and 1200 Hz) stand out.
    amps = [(1.0 / k) * (1.0 + 2.5 * np.exp(-((f * k - 700.0) / 250.0) ** 2) + 1.5 *
                         np.exp(-((f * k - 1200.0) / 300.0) ** 2)) for k in ratios]
    return _sustained(ratios, amps, 0.25, 0.5, vibrato=(0.004, 5.0, 0.2), detune=0.004)(f, seconds, rate, seed)


def _piano(f, seconds, rate, seed):
    x = _pluck(0.7, 1.2, count=12, inharmonic=0.0003)(f, seconds, rate, seed)
    return x + 0.5 * _pluck(0.7, 1.2, count=12, inharmonic=0.0003)(f * 1.004, seconds, rate, seed + 3)


_SAW = _harmonic(12, 1.0)
_SQUARE = _harmonic(11, 1.0, odd_only=True)

TIMBRES = {
    # Plucked strings: an oud, a lute, a banjo, a guitar, a harpsichord, a harp.
    "oud": _pluck(0.45, 0.7, body=0.1),
    "lute": _pluck(0.35, 0.9),
    "banjo": _pluck(0.8, 0.35, inharmonic=0.0002),
    "guitar": _pluck(0.5, 1.1),
    "harpsichord": _pluck(0.95, 0.8, count=18),
    "harp": _pluck(0.2, 1.6, count=8),
    "qanun": _pluck(0.6, 0.9, count=12, inharmonic=0.0001),
    "piano": _piano,
    # Basses.
    "bass": _pluck(0.1, 0.8, count=8),
    "synthbass": _sustained([1, 2, 3, 4, 5], [1.0, 0.5, 0.3, 0.15, 0.1], 0.005, 0.08),
    "tuba": _sustained([1, 2, 3, 4, 5, 6], [1.0, 0.7, 0.4, 0.2, 0.1, 0.05], 0.03, 0.1, brass=0.6),
    # Blown and bowed.
    "flute": _sustained([1, 2, 3, 4], [1.0, 0.25, 0.1, 0.03], 0.05, 0.12, vibrato=(0.005, 5.0, 0.2), breath=0.08),
    "ney": _sustained([1, 2, 3, 5], [1.0, 0.35, 0.15, 0.05], 0.09, 0.2, vibrato=(0.008, 4.5, 0.15), breath=0.16),
    "recorder": _sustained([1, 2, 3], [1.0, 0.15, 0.12], 0.03, 0.08, vibrato=(0.003, 5.5, 0.3), breath=0.05),
    "harmonica": _reed,
    "accordion": _reed,
    "horn": _sustained(*_SAW, 0.06, 0.2, vibrato=(0.003, 5.0, 0.3), brass=0.5),
    "brass": _sustained(*_SAW, 0.03, 0.12, vibrato=(0.003, 5.5, 0.3), brass=0.25),
    "strings": _sustained(*_SAW, 0.25, 0.45, vibrato=(0.004, 5.5, 0.1), detune=0.003),
    "pad": _sustained(*_harmonic(10, 1.4), 0.4, 0.6, detune=0.004),
    "organ": _sustained([1, 2, 3, 4, 6, 8], [1.0, 0.8, 0.5, 0.4, 0.2, 0.15], 0.01, 0.06),
    "square": _sustained(*_SQUARE, 0.005, 0.05, vibrato=(0.004, 6.0, 0.2)),
    "choir": _choir,
    # Struck: wood and metal bars, bells.
    "marimba": _struck([1.0, 3.93, 9.2], [1.0, 0.35, 0.12], [0.45, 0.12, 0.04]),
    "xylophone": _struck([1.0, 3.0, 6.1], [1.0, 0.4, 0.15], [0.25, 0.08, 0.03], mallet=0.6),
    "glock": _struck([1.0, 2.76, 5.4, 8.93], [1.0, 0.5, 0.25, 0.1], [1.2, 0.5, 0.2, 0.1], mallet=0.2),
    "chimes": _struck([1.0, 2.0, 3.0, 4.2, 5.4], [1.0, 0.6, 0.4, 0.25, 0.15], [2.0, 1.5, 0.8, 0.5, 0.3], mallet=0.15),
}


def _sweep_sine(n, rate, start, end, fall):
    t = np.arange(n) / rate
    hertz = end + (start - end) * np.exp(-t / fall)
    return np.sin(TAU * np.cumsum(hertz) / rate)


def drum(kind, rate, seed=1):
    """One hit of a drum or percussion instrument, peaking near 1."""
    make = DRUMS[kind]
    x = make(rate, seed)
    return fade_edges(x / (np.max(np.abs(x)) or 1.0), rate, 0.001)


def _kick(rate, seed):
    n = int(rate * 0.45)
    body = _sweep_sine(n, rate, 150.0, 48.0, 0.035) * envelope(n, rate, 0.001, 0.16)
    click = shaped(noise(n, seed), rate, lowpass(2500.0)) * envelope(n, rate, 0.0003, 0.003)
    return body + click * 0.6


def _snare(rate, seed):
    n = int(rate * 0.3)
    tone = _sweep_sine(n, rate, 260.0, 180.0, 0.02) * envelope(n, rate, 0.0005, 0.05)
    rattle = shaped(noise(n, seed), rate, bandpass(3200.0, 0.7)) * envelope(n, rate, 0.0005, 0.075)
    return tone * 0.7 + rattle * 1.4


def _clap(rate, seed):
    n = int(rate * 0.3)
    burst = shaped(noise(n, seed), rate, bandpass(1400.0, 1.5))
    t = np.arange(n) / rate
    env = sum(np.where(t >= d, np.exp(-(t - d) / 0.006), 0.0) for d in (0.0, 0.011, 0.022))
    return burst * (env + 0.8 * envelope(n, rate, 0.03, 0.06))


def _hat(length):
    def make(rate, seed):
        n = int(rate * (length * 4 + 0.02))
        metal = sum(np.sign(np.sin(TAU * f * np.arange(n) / rate)) for f in (317.0, 449.0, 581.0, 767.0, 907.0))
        hiss = shaped(noise(n, seed) + metal * 0.15, rate, highpass(min(6500.0, rate * 0.3), 3))
        return hiss * envelope(n, rate, 0.0005, length)
    return make


def _tom(high, low):
    def make(rate, seed):
        n = int(rate * 0.5)
        body = _sweep_sine(n, rate, high, low, 0.08) * envelope(n, rate, 0.001, 0.18)
        skin = shaped(noise(n, seed), rate, lowpass(1200.0)) * envelope(n, rate, 0.0005, 0.01)
        return body + skin * 0.4
    return make


def _doum(rate, seed):
    # The goblet drum's deep open stroke.
    n = int(rate * 0.6)
    body = _sweep_sine(n, rate, 130.0, 85.0, 0.05) * envelope(n, rate, 0.001, 0.22)
    over = _sweep_sine(n, rate, 260.0, 215.0, 0.05) * envelope(n, rate, 0.001, 0.08)
    return body + over * 0.35 + shaped(noise(n, seed), rate, lowpass(900.0)) * envelope(n, rate, 0.0005, 0.008) * 0.5


def _tek(rate, seed):
    # Its sharp rim stroke.
    n = int(rate * 0.2)
    ring = partials(1.0, n, rate, [620.0, 1130.0, 1810.0], [1.0, 0.6, 0.4], [0.03, 0.02, 0.015], seed=seed)
    return ring + shaped(noise(n, seed), rate, bandpass(2500.0, 1.0)) * envelope(n, rate, 0.0003, 0.012) * 1.5


def _woodblock(pitch):
    def make(rate, seed):
        n = int(rate * 0.15)
        ring = partials(1.0, n, rate, [pitch, pitch * 2.7, pitch * 4.1], [1.0, 0.4, 0.2], [0.035, 0.015, 0.01],
                        seed=seed)
        return ring + shaped(noise(n, seed), rate, bandpass(pitch * 2.0, 2.0)) * envelope(n, rate, 0.0003, 0.004)
    return make


def _shaker(rate, seed):
    n = int(rate * 0.12)
    return shaped(noise(n, seed), rate, bandpass(min(5000.0, rate * 0.35), 1.5)) * envelope(n, rate, 0.015, 0.03)


def _tambourine(rate, seed):
    n = int(rate * 0.35)
    jingles = partials(1.0, n, rate, [2870.0, 3460.0, 4110.0, 4960.0], [1.0, 0.8, 0.7, 0.5], [0.09, 0.07, 0.06, 0.05],
                       seed=seed)
    return jingles * 0.5 + shaped(noise(n, seed), rate, highpass(3000.0)) * envelope(n, rate, 0.001, 0.06)


def _anvil(rate, seed):
    n = int(rate * 0.9)
    ring = partials(1.0, n, rate, [880.0, 2210.0, 2960.0, 4010.0], [1.0, 0.7, 0.5, 0.35], [0.35, 0.2, 0.12, 0.08],
                    seed=seed)
    return ring * 0.6 + shaped(noise(n, seed), rate, highpass(2000.0)) * envelope(n, rate, 0.0003, 0.005)


def _timpani(rate, seed):
    n = int(rate * 1.2)
    body = partials(1.0, n, rate, [98.0, 147.0, 196.0, 245.0], [1.0, 0.5, 0.3, 0.15], [0.6, 0.4, 0.25, 0.15], seed=seed)
    return body + shaped(noise(n, seed), rate, lowpass(600.0)) * envelope(n, rate, 0.001, 0.03) * 0.8


def _logdrum(rate, seed):
    n = int(rate * 0.4)
    ring = partials(1.0, n, rate, [180.0, 425.0, 690.0], [1.0, 0.5, 0.2], [0.14, 0.06, 0.03], seed=seed)
    return ring + shaped(noise(n, seed), rate, lowpass(1500.0)) * envelope(n, rate, 0.0005, 0.006) * 0.6


def _crash(rate, seed):
    n = int(rate * 1.6)
    metal = sum(np.sin(TAU * f * np.arange(n) / rate) for f in (431.0, 587.0, 733.0, 1011.0, 1377.0))
    return shaped(noise(n, seed) + metal * 0.1, rate, highpass(3000.0, 1)) * envelope(n, rate, 0.001, 0.45)


DRUMS = {
    "kick": _kick,
    "snare": _snare,
    "clap": _clap,
    "hat": _hat(0.025),
    "openhat": _hat(0.15),
    "tomhi": _tom(240.0, 170.0),
    "tomlo": _tom(150.0, 95.0),
    "doum": _doum,
    "tek": _tek,
    "block": _woodblock(820.0),
    "blocklo": _woodblock(560.0),
    "shaker": _shaker,
    "tambourine": _tambourine,
    "anvil": _anvil,
    "timpani": _timpani,
    "logdrum": _logdrum,
    "crash": _crash,
}


def room(x, rate, seconds, seed, circular=False):
    """x through a room: the response is noise fading over the given seconds, darker as it goes,
    convolved by FFT. A loop (circular) wraps the tail into its start, so it stays seamless."""
    n_ir = int(rate * seconds)
    t = np.arange(n_ir) / rate
    early = shaped(noise(n_ir, seed), rate, lowpass(4000.0, 1), circular=True)
    late = shaped(noise(n_ir, seed + 1), rate, lowpass(1200.0, 1), circular=True)
    fade = np.exp(-t * 6.9 / seconds)
    ir = (early * np.exp(-t / 0.12) + late * (1.0 - np.exp(-t / 0.12))) * fade
    ir[: int(rate * 0.012)] = 0.0  # the first reflections come after a short gap
    ir /= np.sqrt(np.sum(ir ** 2)) or 1.0
    n = len(x) if circular else len(x) + n_ir
    if circular:
        while n_ir > n:  # a response longer than the loop folds onto itself
            ir = ir[:n] + np.concatenate([ir[n:], np.zeros(max(0, 2 * n - n_ir))])[:n]
            n_ir = len(ir)
        ir = np.concatenate([ir, np.zeros(n - n_ir)])
        return np.fft.irfft(np.fft.rfft(x) * np.fft.rfft(ir), n)
    size = 1 << (n - 1).bit_length()
    return np.fft.irfft(np.fft.rfft(x, size) * np.fft.rfft(ir, size), size)[:n]


def limit(x, ceiling=0.95, knee=0.7):
    """A soft ceiling: samples above the knee bend smoothly towards the ceiling."""
    y = x.copy()
    over = np.abs(y) > knee
    span = ceiling - knee
    y[over] = np.sign(y[over]) * (knee + span * np.tanh((np.abs(y[over]) - knee) / span))
    return y


def rms_db(x):
    return 20.0 * np.log10(np.sqrt(np.mean(np.square(x))) + 1e-12)
