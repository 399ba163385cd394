"""Spelling helpers shared by the Portuguese data scripts."""
import re
import unicodedata


def fold(word):
    """Small letters without accents (ç as c)."""
    return "".join(c for c in unicodedata.normalize("NFD", word.lower()) if not unicodedata.combining(c))


def variety_key(word):
    """One key for the European and Brazilian spellings of a word: económico and
    econômico, secção and seção, facto and fato, acção (before 1990) and ação."""
    return re.sub(r"[cp](?=[ct])", "", fold(word))


def shorten(text, most=34):
    """text cut at the last word boundary within most characters, never inside a word."""
    if len(text) <= most:
        return text
    cut = text[:most + 1]
    space = cut.rfind(" ")
    if space <= 0:
        return ""
    return cut[:space].rstrip(" ,;:-(")
