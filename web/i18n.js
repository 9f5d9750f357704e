// The page's own texts in the player's language: Japanese when the browser
// prefers it to English, else English. The program is told the same
// language (page.js), so its menus and messages agree with the page.
'use strict';

(() => {
  const texts = {
    en: {
      openGame: 'Open a game',
      fullscreen: 'Fullscreen',
      exportData: 'Export',
      importData: 'Import',
      loading: 'Loading…',
      downloading: 'Downloading the player… {0}%',
      downloadingGame: 'Downloading the game… {0}%',
      ok: 'OK',
      cancel: 'Cancel',
      files: 'Files',
      folder: 'Folder',
      chooserTitle: 'Open a game',
      chooserText: 'Choose the game file ({0}) together with its pictures and sounds, or the folder that holds them, or drop them here.',
      hint: "Sound starts with your first key press. Drop a game's folder or its files here to play it.",
      keys: 'Keys: ← → run · Space jump · Q pause · R save · F1 settings · F2 library',
      touchKeys: 'Touch: the pad runs (in menus it moves the cursor), Jump jumps and chooses, Pause pauses, Save saves the round.',
      musicOff: 'Music is off: the synthesizer cannot start ({0}).',
      noGameFile: 'No game file (*.agm) among the files.',
      noWasm: 'This browser cannot run Hopscape: it has no WebAssembly. Try a current Firefox, Chrome, Edge or Safari.',
      cannotStart: 'Hopscape cannot start in this browser.',
      downloadFailed: 'The player could not be downloaded. Check the connection and reload the page.',
      gameFailed: 'The game could not be downloaded: {0}',
      notSameSite: 'Only a game on this site can be opened from the address: {0}',
      ended: 'The game has ended. Reload the page to play again.',
      playAgain: 'Play again',
      chooseGame: 'Choose a game',
      exported: 'Saves and settings exported.',
      imported: 'Saves and settings imported. The page starts again with them.',
      importRefused: 'Nothing was imported: {0}',
      notArchive: 'the file is not a Hopscape export',
      badVersion: 'the export is of version {0}, this page reads version {1}',
      badName: 'it holds a file that is not a save or setting: {0}',
      badSize: 'a file in it is damaged or too large: {0}',
    },
    ja: {
      openGame: 'ゲームを開く',
      fullscreen: '全画面',
      exportData: 'エクスポート',
      importData: 'インポート',
      loading: '読み込み中…',
      downloading: 'プレイヤーをダウンロード中… {0}%',
      downloadingGame: 'ゲームをダウンロード中… {0}%',
      ok: 'OK',
      cancel: 'キャンセル',
      files: 'ファイル',
      folder: 'フォルダー',
      chooserTitle: 'ゲームを開く',
      chooserText: 'ゲームファイル（{0}）を画像や音と一緒に選ぶか、それらの入ったフォルダーを選ぶか、ここにドロップしてください。',
      hint: '音は最初のキー操作で鳴り始めます。ゲームのフォルダーやファイルをここにドロップすると遊べます。',
      keys: 'キー: ← → 走る · Space ジャンプ · Q ポーズ · R セーブ · F1 設定 · F2 ライブラリ',
      touchKeys: 'タッチ: パッドで走る（メニューではカーソル移動）、ジャンプでジャンプ・決定、ポーズで一時停止、セーブでラウンドをセーブします。',
      musicOff: '音楽はオフです: シンセサイザーを起動できません ({0})。',
      noGameFile: 'ファイルの中にゲームファイル（*.agm）がありません。',
      noWasm: 'このブラウザーでは Hopscape を動かせません（WebAssembly がありません）。最新の Firefox、Chrome、Edge、Safari をお試しください。',
      cannotStart: 'このブラウザーでは Hopscape を起動できません。',
      downloadFailed: 'プレイヤーをダウンロードできませんでした。接続を確かめてページを再読み込みしてください。',
      gameFailed: 'ゲームをダウンロードできませんでした: {0}',
      notSameSite: 'アドレスから開けるのはこのサイトのゲームだけです: {0}',
      ended: 'ゲームは終了しました。もう一度遊ぶにはページを再読み込みしてください。',
      playAgain: 'もう一度遊ぶ',
      chooseGame: 'ゲームを選ぶ',
      exported: 'セーブと設定をエクスポートしました。',
      imported: 'セーブと設定をインポートしました。ページを読み込み直します。',
      importRefused: 'インポートしませんでした: {0}',
      notArchive: 'Hopscape のエクスポートファイルではありません',
      badVersion: 'エクスポートのバージョンは {0} ですが、このページが読めるのは {1} です',
      badName: 'セーブでも設定でもないファイルが入っています: {0}',
      badSize: '壊れているか大きすぎるファイルがあります: {0}',
    },
  };

  function pageLanguage(languages) {
    for (const l of languages || []) {
      const tag = String(l).toLowerCase();
      if (tag.startsWith('ja')) return 'ja';
      if (tag.startsWith('en')) return 'en';
    }
    return 'en';
  }

  const lang = pageLanguage(navigator.languages && navigator.languages.length
    ? navigator.languages : [navigator.language]);
  document.documentElement.lang = lang;

  // t('name', a, b): the text with {0}, {1} filled in.
  function t(name, ...args) {
    const s = texts[lang][name] ?? texts.en[name] ?? name;
    return s.replace(/\{(\d)\}/g, (_, i) => String(args[Number(i)]));
  }

  // Every element with data-text="name" shows that text.
  function apply(root = document) {
    for (const el of root.querySelectorAll('[data-text]')) el.textContent = t(el.dataset.text);
  }

  window.hopscapeTexts = { lang, t, apply };
})();
