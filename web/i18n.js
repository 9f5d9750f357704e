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
      studio: 'Studio',
      watchClear: 'Watch a clear',
      watchBest: 'Watch the best run',
      loading: 'Loading…',
      downloading: 'Downloading the player… {0}%',
      downloadingGame: 'Downloading the game… {0}%',
      ok: 'OK',
      cancel: 'Cancel',
      files: 'Choose files',
      folder: 'Choose a folder',
      chooserTitle: 'Open a game',
      chooserText: 'Choose the game file (*.agm) together with its pictures and sounds, or the folder that holds them, or drop them here.',
      chooserTextTouch: 'Choose the game file (*.agm) together with its pictures and sounds.',
      hint: "Sound starts with your first key press. Drop a game's folder or its files here to play it.",
      keys: 'Keys: ← → run · Space jump · Q pause · R save · F1 settings · F2 library · Tab the page\'s buttons',
      viewerKeys: 'Watching a run: Space pause · . one pass · ↓ ↑ slower, faster · ← → 5 s back, forward · Home the start · Esc stop',
      viewerStart: 'Go to the start (Home)',
      viewerBack: 'Back 5 seconds (←)',
      viewerPause: 'Pause or resume (Space)',
      viewerStep: 'One pass forward (.)',
      viewerForward: 'Forward 5 seconds (→)',
      viewerSlower: 'Slower (↓)',
      viewerFaster: 'Faster (↑)',
      viewerStop: 'Stop watching (Esc)',
      key_jump: 'Jump', key_spare: 'Spare', key_left: 'Left', key_right: 'Right',
      key_down: 'Down', key_up: 'Up', key_pause: 'Pause', key_save: 'Save',
      touchKeys: 'The pad runs and moves the cursor; Jump jumps and chooses. ☰: settings, library, games.',
      touchSave: 'Save',
      touchPause: 'Pause',
      touchJump: 'Jump',
      touchBack: 'Back',
      touchForget: 'Forget',
      touchChoose: 'OK',
      touchMenu: 'Menu',
      settings: 'Settings (F1)',
      library: 'Library (F2)',
      close: 'Close',
      otherTab: 'Hopscape is open in another tab.',
      playHere: 'Play here',
      notKept: 'Not kept in the browser\'s storage: {0} ({1}). The copy kept before stays.',
      storageRefused: 'the browser\'s storage did not keep it',
      musicOff: 'Music is off: the synthesizer cannot start ({0}).',
      noGameFile: 'No game file (*.agm) among the files.',
      noWasm: 'This browser cannot run Hopscape: it has no WebAssembly. Try a current Firefox, Chrome, Edge or Safari.',
      cannotStart: 'Hopscape cannot start in this browser.',
      downloadFailed: 'The player could not be downloaded. Check the connection and reload the page.',
      gameFailed: 'The game could not be downloaded: {0}',
      runFailed: 'The run could not be played: {0}',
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
      studio: 'スタジオ',
      watchClear: 'クリアを見る',
      watchBest: '最高記録を見る',
      loading: '読み込み中…',
      downloading: 'プレイヤーをダウンロード中… {0}%',
      downloadingGame: 'ゲームをダウンロード中… {0}%',
      ok: 'OK',
      cancel: 'キャンセル',
      files: 'ファイルを選ぶ',
      folder: 'フォルダーを選ぶ',
      chooserTitle: 'ゲームを開く',
      chooserText: 'ゲームファイル（*.agm）を画像や音と一緒に選ぶか、それらの入ったフォルダーを選ぶか、ここにドロップしてください。',
      chooserTextTouch: 'ゲームファイル（*.agm）を画像や音と一緒に選んでください。',
      hint: '音は最初のキー操作で鳴り始めます。ゲームのフォルダーやファイルをここにドロップすると遊べます。',
      keys: 'キー: ← → 走る · Space ジャンプ · Q ポーズ · R セーブ · F1 設定 · F2 ライブラリ · Tab ページのボタン',
      viewerKeys: 'リプレイ再生中: Space 一時停止 · . 1パス進む · ↓ ↑ 遅く・速く · ← → 5秒戻る・進む · Home 最初へ · Esc 再生をやめる',
      viewerStart: '最初へ (Home)',
      viewerBack: '5秒戻る (←)',
      viewerPause: '一時停止・再開 (Space)',
      viewerStep: '1パス進む (.)',
      viewerForward: '5秒進む (→)',
      viewerSlower: '遅く (↓)',
      viewerFaster: '速く (↑)',
      viewerStop: '再生をやめる (Esc)',
      key_jump: 'ジャンプ', key_spare: '予備', key_left: '左', key_right: '右',
      key_down: '下', key_up: '上', key_pause: 'ポーズ', key_save: 'セーブ',
      touchKeys: 'パッドで走る・カーソル移動、ジャンプでジャンプ・決定。☰: 設定、ライブラリ、ゲーム。',
      touchSave: 'セーブ',
      touchPause: 'ポーズ',
      touchJump: 'ジャンプ',
      touchBack: '戻る',
      touchForget: '忘れる',
      touchChoose: '決定',
      touchMenu: 'メニュー',
      settings: '設定 (F1)',
      library: 'ライブラリ (F2)',
      close: '閉じる',
      otherTab: 'Hopscape は別のタブで開いています。',
      playHere: 'ここで遊ぶ',
      notKept: 'ブラウザーの保存領域に保存できませんでした: {0}（{1}）。前に保存したものはそのまま残ります。',
      storageRefused: 'ブラウザーの保存領域に保存できませんでした',
      musicOff: '音楽はオフです: シンセサイザーを起動できません ({0})。',
      noGameFile: 'ファイルの中にゲームファイル（*.agm）がありません。',
      noWasm: 'このブラウザーでは Hopscape を動かせません（WebAssembly がありません）。最新の Firefox、Chrome、Edge、Safari をお試しください。',
      cannotStart: 'このブラウザーでは Hopscape を起動できません。',
      downloadFailed: 'プレイヤーをダウンロードできませんでした。接続を確かめてページを再読み込みしてください。',
      gameFailed: 'ゲームをダウンロードできませんでした: {0}',
      runFailed: 'リプレイを再生できませんでした: {0}',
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
