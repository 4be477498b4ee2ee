// The four pictures shared by every custom radio button and check box window:
// loaded once after the title is loaded, kept until the program ends.
#pragma once
#include "media/Bmp.h"

class CTitleData;

struct FormElementPictureSet {
  CBmp radioOn;
  CBmp radioOff;
  CBmp checkOn;
  CBmp checkOff;
};

// The shared pictures; each is empty until loaded.
FormElementPictureSet& FormElementPictures();

// Fill the radio (check box) pictures: from the title object's picture
// resource of each state, else, when no title is packaged in the program
// file, from "images\ostrabyte-radio_on.*" (".._off", "ostrabyte-check_..")
// in the title's base folder; a picture found nowhere stays empty.
void LoadRadioButtonImages(const CTitleData& title);
void LoadCheckBoxImages(const CTitleData& title);
// Empties all four (program exit, tests).
void FreeFormElementPictures();

// The larger width (height) of the on and off pictures; below 20 answers 19.
int GetRadioImageWidth();
int GetRadioImageHeight();
int GetCheckImageWidth();
int GetCheckImageHeight();
