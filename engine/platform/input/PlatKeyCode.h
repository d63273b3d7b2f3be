#pragma once
#include <cstdint>

// The engine's key codes. They keep the keyboard scan-code numbering that the game's data
// (control mappings, key-name texts) was written with, so the numbers below never change.
// Code 0 means "no key" (PlatKey::NoKey).
namespace PlatKey {
constexpr uint32_t NoKey = 0x00;
constexpr uint32_t Escape = 0x01;
constexpr uint32_t Digit1 = 0x02;
constexpr uint32_t Digit2 = 0x03;
constexpr uint32_t Digit3 = 0x04;
constexpr uint32_t Digit4 = 0x05;
constexpr uint32_t Digit5 = 0x06;
constexpr uint32_t Digit6 = 0x07;
constexpr uint32_t Digit7 = 0x08;
constexpr uint32_t Digit8 = 0x09;
constexpr uint32_t Digit9 = 0x0A;
constexpr uint32_t Digit0 = 0x0B;
constexpr uint32_t Minus = 0x0C;
constexpr uint32_t Equals = 0x0D;
constexpr uint32_t Backspace = 0x0E;
constexpr uint32_t Tab = 0x0F;
constexpr uint32_t Q = 0x10;
constexpr uint32_t W = 0x11;
constexpr uint32_t E = 0x12;
constexpr uint32_t R = 0x13;
constexpr uint32_t T = 0x14;
constexpr uint32_t Y = 0x15;
constexpr uint32_t U = 0x16;
constexpr uint32_t I = 0x17;
constexpr uint32_t O = 0x18;
constexpr uint32_t P = 0x19;
constexpr uint32_t LeftBracket = 0x1A;
constexpr uint32_t RightBracket = 0x1B;
constexpr uint32_t Return = 0x1C;
constexpr uint32_t LeftControl = 0x1D;
constexpr uint32_t A = 0x1E;
constexpr uint32_t S = 0x1F;
constexpr uint32_t D = 0x20;
constexpr uint32_t F = 0x21;
constexpr uint32_t G = 0x22;
constexpr uint32_t H = 0x23;
constexpr uint32_t J = 0x24;
constexpr uint32_t K = 0x25;
constexpr uint32_t L = 0x26;
constexpr uint32_t Semicolon = 0x27;
constexpr uint32_t Apostrophe = 0x28;
constexpr uint32_t Grave = 0x29;
constexpr uint32_t LeftShift = 0x2A;
constexpr uint32_t Backslash = 0x2B;
constexpr uint32_t Z = 0x2C;
constexpr uint32_t X = 0x2D;
constexpr uint32_t C = 0x2E;
constexpr uint32_t V = 0x2F;
constexpr uint32_t B = 0x30;
constexpr uint32_t N = 0x31;
constexpr uint32_t M = 0x32;
constexpr uint32_t Comma = 0x33;
constexpr uint32_t Period = 0x34;
constexpr uint32_t Slash = 0x35;
constexpr uint32_t RightShift = 0x36;
constexpr uint32_t KeypadMultiply = 0x37;
constexpr uint32_t LeftAlt = 0x38;
constexpr uint32_t Space = 0x39;
constexpr uint32_t CapsLock = 0x3A;
constexpr uint32_t F1 = 0x3B;
constexpr uint32_t F2 = 0x3C;
constexpr uint32_t F3 = 0x3D;
constexpr uint32_t F4 = 0x3E;
constexpr uint32_t F5 = 0x3F;
constexpr uint32_t F6 = 0x40;
constexpr uint32_t F7 = 0x41;
constexpr uint32_t F8 = 0x42;
constexpr uint32_t F9 = 0x43;
constexpr uint32_t F10 = 0x44;
constexpr uint32_t NumLock = 0x45;
constexpr uint32_t ScrollLock = 0x46;
constexpr uint32_t Keypad7 = 0x47;
constexpr uint32_t Keypad8 = 0x48;
constexpr uint32_t Keypad9 = 0x49;
constexpr uint32_t KeypadMinus = 0x4A;
constexpr uint32_t Keypad4 = 0x4B;
constexpr uint32_t Keypad5 = 0x4C;
constexpr uint32_t Keypad6 = 0x4D;
constexpr uint32_t KeypadPlus = 0x4E;
constexpr uint32_t Keypad1 = 0x4F;
constexpr uint32_t Keypad2 = 0x50;
constexpr uint32_t Keypad3 = 0x51;
constexpr uint32_t Keypad0 = 0x52;
constexpr uint32_t KeypadPeriod = 0x53;
constexpr uint32_t NonUsBackslash = 0x56; // the extra key beside left Shift on ISO keyboards
constexpr uint32_t F11 = 0x57;
constexpr uint32_t F12 = 0x58;
constexpr uint32_t F13 = 0x64;
constexpr uint32_t F14 = 0x65;
constexpr uint32_t F15 = 0x66;
constexpr uint32_t Kana = 0x70;
constexpr uint32_t Ro = 0x73;
constexpr uint32_t Convert = 0x79;
constexpr uint32_t NoConvert = 0x7B;
constexpr uint32_t Yen = 0x7D;
constexpr uint32_t KeypadEquals = 0x8D;
constexpr uint32_t PreviousTrack = 0x90;
constexpr uint32_t NextTrack = 0x99;
constexpr uint32_t KeypadEnter = 0x9C;
constexpr uint32_t RightControl = 0x9D;
constexpr uint32_t Mute = 0xA0;
constexpr uint32_t Calculator = 0xA1;
constexpr uint32_t PlayPause = 0xA2;
constexpr uint32_t MediaStop = 0xA4;
constexpr uint32_t VolumeDown = 0xAE;
constexpr uint32_t VolumeUp = 0xB0;
constexpr uint32_t WebHome = 0xB2;
constexpr uint32_t KeypadComma = 0xB3;
constexpr uint32_t KeypadDivide = 0xB5;
constexpr uint32_t PrintScreen = 0xB7;
constexpr uint32_t RightAlt = 0xB8;
constexpr uint32_t Pause = 0xC5;
constexpr uint32_t Home = 0xC7;
constexpr uint32_t Up = 0xC8;
constexpr uint32_t PageUp = 0xC9;
constexpr uint32_t Left = 0xCB;
constexpr uint32_t Right = 0xCD;
constexpr uint32_t End = 0xCF;
constexpr uint32_t Down = 0xD0;
constexpr uint32_t PageDown = 0xD1;
constexpr uint32_t Insert = 0xD2;
constexpr uint32_t Delete = 0xD3;
constexpr uint32_t LeftWindows = 0xDB;
constexpr uint32_t RightWindows = 0xDC;
constexpr uint32_t Menu = 0xDD;
constexpr uint32_t Power = 0xDE;
constexpr uint32_t Sleep = 0xDF;
constexpr uint32_t WebSearch = 0xE5;
constexpr uint32_t WebFavourites = 0xE6;
constexpr uint32_t WebRefresh = 0xE7;
constexpr uint32_t WebStop = 0xE8;
constexpr uint32_t WebForward = 0xE9;
constexpr uint32_t WebBack = 0xEA;
constexpr uint32_t MyComputer = 0xEB;
constexpr uint32_t Mail = 0xEC;
constexpr uint32_t MediaSelect = 0xED;

// Key codes index a 256-entry key state, so every code is below this.
constexpr uint32_t Count = 256;
} // namespace PlatKey

// Engine key code of an SDL scancode (the SDL_Scancode value as an int); PlatKey::NoKey
// for scancodes the engine has no key for and for values outside SDL's range.
uint32_t PlatKeyFromScancode(int scancode);

// The SDL scancode that produces a key code (the first one when several do), or 0
// (SDL_SCANCODE_UNKNOWN) when no scancode produces it.
int PlatScancodeFromKey(uint32_t key);

// The character the keyboard layout gives a key code with no modifier held (no shift, no lock):
// a Unicode code point, or 0 when the key types none (a modifier, a function key, a key of no
// scancode). A dead key gives its own character. Before the video subsystem starts, the layout is
// SDL's default (US).
uint32_t PlatKeyCharacter(uint32_t key);

// English name of a key code ("Escape", "Keypad 7", "F1"), or nullptr when the code names
// no key. Shown where the game has no name text of its own for a key.
const char* PlatKeyName(uint32_t key);
