// SPDX-License-Identifier: MIT
// The texts of the command line's answers (see options.hpp).

#include "console/options.hpp"

#ifndef COMPLEANNO_VERSION
#error "COMPLEANNO_VERSION is set by the build, from the project's version"
#endif

const char help_usage_posix[] = "Uso: compleanno [-h | --help | -V | --version]\n$";
const char help_usage_windows[] = "Uso: compleanno [/? | -h | --help | -V | --version]\n$";

const char help_body[] =
    "\n"
    "Chiede la data di nascita e risponde con gli anni che compirai al\n"
    "prossimo compleanno e i giorni che mancano, dalla data di oggi del\n"
    "sistema.\n"
    "\n"
    "La data si scrive su una riga: giorno, mese e anno, per esempio\n"
    "15/06/1990 o 15 6 1990; i separatori ammessi sono /*() x=:-\n"
    "\n"
    "Stato di uscita: dopo una risposta i giorni che mancano, modulo 256;\n"
    "dopo un errore di formato il codice del primo carattere rifiutato;\n"
    "255 dopo un mese fuori da 1-12 o un anno nel futuro; 74 se lo standard\n"
    "input non si puo' leggere o lo standard output non si puo' scrivere;\n"
    "64 per un argomento non valido.\n"
    "\n"
    "  -h, --help     mostra questo aiuto ed esce\n"
    "  -V, --version  mostra la versione ed esce\n"
    "\n$";

const char help_more_posix[] = "Per saperne di piu': man compleanno\n$";
const char help_more_windows[] = "Per saperne di piu': README.txt\n$";

const char version_text[] =
    "compleanno " COMPLEANNO_VERSION "\n"
    "Copyright (c) 2026 the compleanno developers\n"
    "Licenza MIT: sei libero di usarlo, modificarlo e ridistribuirlo.\n"
    "Non c'e' alcuna garanzia.\n"
    "$";

const char refusal_head[] = "compleanno: argomento non valido: '$";
const char refusal_tail[] = "' (vedi compleanno --help)\n$";
