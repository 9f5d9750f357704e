// @ts-check
// The pages' own texts in the reader's language: Japanese when the browser
// prefers it to English, else English. The program is told the same
// language (the player's page), so its menus and messages agree with the
// page; the studio's loader messages come from the program in it too.

/** @typedef {{[name: string]: string}} TextTable */
/** @typedef {{en: TextTable, ja: TextTable}} PageTexts */

/**
 * The first of the reader's languages that the pages speak.
 * @param {readonly string[] | undefined} languages as navigator.languages
 * @returns {'en' | 'ja'}
 */
export function pageLanguage(languages) {
  for (const l of languages || []) {
    const tag = String(l).toLowerCase();
    if (tag.startsWith('ja')) return 'ja';
    if (tag.startsWith('en')) return 'en';
  }
  return 'en';
}

/**
 * A page's texts: t('name', a, b) is the text with {0}, {1} filled in, in
 * the language given, else in English, else the name itself; apply() shows
 * them in every element with data-text="name" (its text) or
 * data-title="name" (its title and label).
 * @param {PageTexts} texts
 * @param {'en' | 'ja'} lang
 */
export function makeTexts(texts, lang) {
  /**
   * @param {string} name
   * @param {...unknown} args
   */
  function t(name, ...args) {
    const s = texts[lang][name] ?? texts.en[name] ?? name;
    return s.replace(/\{(\d)\}/g, (_, i) => String(args[Number(i)]));
  }
  /** @param {ParentNode} root */
  function apply(root = document) {
    for (const el of root.querySelectorAll('[data-text]')) {
      if (el instanceof HTMLElement) el.textContent = t(el.dataset.text || '');
    }
    for (const el of root.querySelectorAll('[data-title]')) {
      if (el instanceof HTMLElement) el.title = el.ariaLabel = t(el.dataset.title || '');
    }
  }
  return { lang, t, apply };
}

/** The reader's language, on the page's root element too. */
export function readersLanguage() {
  const lang = pageLanguage(navigator.languages && navigator.languages.length
    ? navigator.languages : [navigator.language]);
  document.documentElement.lang = lang;
  return lang;
}
