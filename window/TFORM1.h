// The window description of the main window: its settings, parts, menu tree
// and handlers.
#pragma once

#include "window/Kelmun1.h"

// clang-format off
inline const TFormDescription<TForm1> TFORM1 = {
    .Name = "Form1",
    .Caption = "Sliding Window PR4 Detector",
    .ClientWidth = 622,
    .ClientHeight = 418,
    .BorderStyle = bsSingle,
    .BorderIcons = biSystemMenu | biMinimize,
    .Position = poDesktopCenter,
    .FontName = "MS Sans Serif",
    .FontHeight = -11,
    .OnCreate = &TForm1::FormCreate,
    .OnKeyDown = &TForm1::FormKeyDown,
    .Controls = {
        Image(&TForm1::xmg, "xmg", {.Left = 8, .Top = 8, .Width = 105, .Height = 105},
              &TForm1::xmgClick),
    },
    .Timers = {
        {.Field = &TForm1::Timer1, .Name = "Timer1", .Interval = 50, .Enabled = false,
         .OnTimer = &TForm1::Timer1Timer},
    },
    .Menu = {&TForm1::MainMenu1, "MainMenu1", {
        {&TForm1::File1,  "File1",  "&File", &TForm1::File1Click, {
            {&TForm1::EXit1,  "EXit1",  "E&xit", false, &TForm1::EXit1Click},
        }},
        {&TForm1::SNR1,   "SNR1",   "SNR",   &TForm1::SNR1Click, {
            {&TForm1::N40dB1, "N40dB1", "40 dB", false, &TForm1::N30dB1Click},
            {&TForm1::N30dB1, "N30dB1", "30 dB", true,  &TForm1::N30dB1Click},
            {&TForm1::N24dB1, "N24dB1", "24 dB", false, &TForm1::N30dB1Click},
            {&TForm1::N20dB1, "N20dB1", "20 dB", false, &TForm1::N30dB1Click},
            {&TForm1::N18dB1, "N18dB1", "18 dB", false, &TForm1::N30dB1Click},
            {&TForm1::N16dB1, "N16dB1", "16 dB", false, &TForm1::N30dB1Click},
            {&TForm1::N15dB1, "N15dB1", "15 dB", false, &TForm1::N30dB1Click},
            {&TForm1::N14dB1, "N14dB1", "14 dB", false, &TForm1::N30dB1Click},
        }},
        {&TForm1::Channel1, "Channel1", "&Channel", &TForm1::Channel1Click, {
            {&TForm1::Clean1, "Clean1", "Clean", true, &TForm1::Clean1Click},
            {&TForm1::DCoffset1, "DCoffset1", "DC offset", false, &TForm1::Clean1Click},
            {&TForm1::Baselinewander1, "Baselinewander1", "Baseline wander", false,
             &TForm1::Clean1Click},
            {&TForm1::Thermalasperity1, "Thermalasperity1", "Thermal asperity", false,
             &TForm1::Clean1Click},
            {&TForm1::Samplingphase1, "Samplingphase1", "Sampling phase", false,
             &TForm1::Clean1Click},
            {&TForm1::Lorentziandensity21, "Lorentziandensity21", "Lorentzian, density 2", false,
             &TForm1::Clean1Click},
        }},
        {&TForm1::Detector1, "Detector1", "&Detector", &TForm1::Detector1Click, {
            {&TForm1::Slidingwindow1, "Slidingwindow1", "Sliding window", true,
             &TForm1::Slidingwindow1Click},
            {&TForm1::Fixedthreshold1, "Fixedthreshold1", "Fixed threshold", false,
             &TForm1::Slidingwindow1Click},
        }},
        {&TForm1::Measure1, "Measure1", "&Measure", &TForm1::Measure1Click, {
            {&TForm1::Errorrates1, "Errorrates1", "&Error rates...", false,
             &TForm1::Errorrates1Click},
            {&TForm1::Eyediagram1, "Eyediagram1", "&Eye diagram...", false,
             &TForm1::Eyediagram1Click},
        }},
    }},
};
// clang-format on
