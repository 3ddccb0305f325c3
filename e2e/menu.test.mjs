// The menu screens against the real server: setting up a menu from nothing, the sold-out switch,
// the local checks of the editor, reordering and deleting categories, and modifier groups.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  addItem,
  base,
  launchBrowser,
  newPage,
  owner,
  quote,
  registerOwner,
  signIn,
  sql,
} from './support.mjs';

let browser;

before(async () => {
  browser = await launchBrowser();
  const { context, page } = await newPage(browser);
  await registerOwner(page);
  await context.close();
});

after(async () => {
  await browser?.close();
});

/** Signs the owner in and opens a menu screen, in the chosen language. */
async function openMenu(path, { viewport, language = 'id' } = {}) {
  const session = await newPage(browser, viewport);
  await signIn(session.page, owner.email);
  await session.page.waitForURL('**/pos');
  sql(`UPDATE users SET locale = ${quote(language)} WHERE email = ${quote(owner.email)};`);
  await session.page.goto(path);
  return session;
}

/** The partial reload of the item list that follows a sold-out switch. */
const itemsReloaded = (page) =>
  page.waitForResponse(
    (response) =>
      new URL(response.url()).pathname === '/menu' &&
      response.request().headers()['x-inertia-partial-data'] === 'items',
  );

/** The width and height in a JPEG's start-of-frame segment. */
function jpegSize(bytes) {
  assert.equal(bytes.readUInt16BE(0), 0xffd8, 'not a JPEG');
  let offset = 2;
  while (offset < bytes.length) {
    const marker = bytes.readUInt16BE(offset);
    const length = bytes.readUInt16BE(offset + 2);
    if (marker >= 0xffc0 && marker <= 0xffc3) {
      return { height: bytes.readUInt16BE(offset + 5), width: bytes.readUInt16BE(offset + 7) };
    }
    offset += 2 + length;
  }
  throw new Error('no frame segment in the JPEG');
}

/** A camera-sized PNG drawn by the browser itself. */
async function cameraPng(page) {
  const base64 = await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 4000;
    canvas.height = 3000;
    const context = canvas.getContext('2d');
    context.fillStyle = '#8b5a2b';
    context.fillRect(0, 0, 4000, 3000);
    context.fillStyle = '#f5deb3';
    context.fillRect(1000, 750, 2000, 1500);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let index = 0; index < bytes.length; index += 0x8000)
      text += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

describe('setting up a menu', { concurrency: false }, () => {
  it('builds a category, an item with variants, a photo and a required group, then sells it out', async () => {
    const { context, page } = await openMenu('/menu');

    // Nothing yet: the list sends the owner to create a category, whose dialog opens at once.
    await page.getByRole('heading', { name: 'Mulai dengan kategori' }).waitFor();
    await page.getByRole('button', { name: 'Buat kategori' }).click();
    await page.waitForURL('**/menu/categories?new=1');
    const categoryDialog = page.getByRole('dialog', { name: 'Kategori baru' });
    assert.equal(
      await categoryDialog.getByRole('radio', { name: 'Biru' }).getAttribute('aria-checked'),
      'true',
      'the first category takes the first colour',
    );
    await categoryDialog.getByLabel('Nama kategori').fill('Kopi');
    await categoryDialog.getByRole('button', { name: 'Simpan' }).click();
    await page.getByText('Kategori Kopi ditambahkan.').waitFor();
    await categoryDialog.waitFor({ state: 'detached' });
    assert.equal(sql(`SELECT name, color FROM categories;`), 'Kopi|blue');

    await page.getByRole('link', { name: /^Item/ }).click();
    await page.getByRole('button', { name: 'Tambah item' }).first().click();
    await page.waitForURL('**/menu/items/create');
    await page.getByLabel('Nama item').fill('Kopi Susu');
    await page.getByLabel('Harga', { exact: true }).fill('18000');

    // Variants start from the price typed so far.
    await page.getByRole('switch', { name: 'Punya varian (mis. ukuran)' }).click();
    const firstName = page.getByLabel('Nama varian 1');
    await page.waitForFunction(
      () => document.activeElement?.getAttribute('aria-label') === 'Nama varian 1',
    );
    assert.equal(await page.getByLabel('Harga varian 1').inputValue(), '18.000');
    assert.equal(await page.getByLabel('Harga varian 2').inputValue(), '');
    await firstName.fill('Regular');
    await page.getByLabel('Nama varian 2').fill('Large');
    await page.getByLabel('Harga varian 2').fill('22000');

    // The photo is made small in the browser before it is sent.
    await page.getByTestId('photo-input').setInputFiles({
      name: 'kamera.png',
      mimeType: 'image/png',
      buffer: await cameraPng(page),
    });
    await page.locator('img[src^="blob:"]').waitFor();

    // A group made from the editor is ticked for the item at once.
    await page.getByText('Belum ada grup pilihan, mis. Tingkat gula atau Topping.').waitFor();
    await page.getByRole('button', { name: 'Grup baru' }).click();
    const groupDialog = page.getByRole('dialog', { name: 'Grup baru' });
    await groupDialog.getByLabel('Nama grup').fill('Tingkat gula');
    await groupDialog.getByLabel('Nama opsi 1').fill('Normal');
    await groupDialog.getByLabel('Nama opsi 2').fill('Sedikit');
    await groupDialog.getByRole('switch', { name: 'Wajib' }).click();
    await groupDialog.getByText('Pilih 1', { exact: true }).waitFor();
    await groupDialog.getByRole('button', { name: 'Simpan' }).click();
    await groupDialog.waitFor({ state: 'detached' });
    await page.getByRole('checkbox', { name: /Tingkat gula/ }).waitFor();
    assert.equal(await page.getByRole('checkbox', { name: /Tingkat gula/ }).isChecked(), true);

    // So is a category made from the editor; what was typed before stays.
    await page.getByLabel('Kategori', { exact: true }).selectOption('new');
    const newCategory = page.getByRole('dialog', { name: 'Kategori baru' });
    assert.equal(
      await newCategory.getByRole('radio', { name: 'Toska' }).getAttribute('aria-checked'),
      'true',
      'blue is taken, so teal comes next',
    );
    await newCategory.getByLabel('Nama kategori').fill('Susu');
    await newCategory.getByRole('button', { name: 'Simpan' }).click();
    await newCategory.waitFor({ state: 'detached' });
    const susu = sql(`SELECT id FROM categories WHERE name = 'Susu';`);
    await page.waitForFunction(
      (id) => document.querySelector('[data-field="category"]')?.value === id,
      susu,
    );
    assert.equal(await page.getByLabel('Nama item').inputValue(), 'Kopi Susu');
    assert.equal(await page.getByLabel('Harga varian 2').inputValue(), '22.000');
    await page.getByLabel('Kategori', { exact: true }).selectOption({ label: 'Kopi' });

    await page.getByRole('button', { name: 'Simpan item' }).click();
    await page.waitForURL(/\/menu$/);
    await page.getByText('Kopi Susu ditambahkan ke menu.').waitFor();

    const [itemId, price, photoPath, category] = sql(
      `SELECT i.id, i.price, i.photo_path, c.name FROM items i JOIN categories c ON c.id = i.category_id;`,
    ).split('|');
    assert.equal(price, '18000', 'an item with variants costs its cheapest variant');
    assert.equal(category, 'Kopi');
    assert.equal(
      sql(`SELECT name, price FROM item_variants WHERE item_id = ${itemId} ORDER BY sort_order;`),
      'Regular|18000\nLarge|22000',
    );
    assert.equal(
      sql(
        `SELECT g.name, g.min_select, g.max_select FROM item_modifier_group l
         JOIN modifier_groups g ON g.id = l.modifier_group_id WHERE l.item_id = ${itemId};`,
      ),
      'Tingkat gula|1|1',
    );
    assert.match(photoPath, /^menu\/[A-Za-z0-9]{40}\.jpg$/);
    const stored = await fetch(`${base}/storage/${photoPath}`);
    assert.equal(stored.status, 200);
    assert.deepEqual(jpegSize(Buffer.from(await stored.arrayBuffer())), {
      width: 640,
      height: 480,
    });

    const row = page.locator(`[data-item="${itemId}"]`);
    await row.getByText('Rp 18.000 – Rp 22.000').waitFor();
    await row.getByText('Kopi · 2 varian · Tingkat gula').waitFor();
    assert.equal(await row.locator(`img[src="/storage/${photoPath}"]`).count(), 1);

    // Sold out at this outlet: the row changes at once, the register of another browser follows.
    const soldOut = page.waitForResponse(
      (response) =>
        response.url().endsWith(`/menu/items/${itemId}/sold-out`) &&
        response.request().method() === 'POST',
    );
    await row.getByRole('switch', { name: 'Kopi Susu tersedia di Kopi Senja' }).click();
    await row.getByText('Habis', { exact: true }).waitFor();
    await page.getByTestId('sold-out-count').getByText('1 habis').waitFor();
    await soldOut;
    assert.equal(sql(`SELECT count(*) FROM sold_out_items WHERE item_id = ${itemId};`), '1');

    const cashier = await newPage(browser);
    await signIn(cashier.page, owner.email);
    await cashier.page.waitForURL('**/pos');
    const tile = cashier.page.locator('[data-testid="menu-tile"][data-item="Kopi Susu"]');
    await tile.getByText('Habis', { exact: true }).waitFor();
    assert.equal(await tile.isDisabled(), true, 'a sold-out item cannot be picked');
    assert.match(
      await tile.evaluate((node) => getComputedStyle(node).filter),
      /grayscale/,
      'a sold-out tile is greyed',
    );
    await cashier.context.close();

    // And back on sale.
    const listed = page.waitForResponse(
      (response) =>
        response.url().endsWith(`/menu/items/${itemId}/sold-out`) &&
        response.request().method() === 'DELETE',
    );
    await row.getByRole('switch', { name: 'Kopi Susu tersedia di Kopi Senja' }).click();
    await page.getByTestId('sold-out-count').waitFor({ state: 'detached' });
    await listed;
    assert.equal(sql(`SELECT count(*) FROM sold_out_items;`), '0');
    await context.close();
  });
});

const phone = { width: 390, height: 844 };

/** A modifier group with its options and a link to one item, straight in the database. */
function addGroup(name, options, { min = 0, max = 1, itemId } = {}) {
  sql(
    `INSERT INTO modifier_groups (business_id, name, min_select, max_select, sort_order, created_at, updated_at)
     SELECT business_id, ${quote(name)}, ${min}, ${max}, 0, created_at, updated_at
     FROM users WHERE email = ${quote(owner.email)};`,
  );
  const id = Number(sql(`SELECT max(id) FROM modifier_groups;`));
  options.forEach(([option, delta], index) =>
    sql(
      `INSERT INTO modifier_options (modifier_group_id, name, price_delta, sort_order)
       VALUES (${id}, ${quote(option)}, ${delta}, ${index});`,
    ),
  );
  if (itemId)
    sql(
      `INSERT INTO item_modifier_group (item_id, modifier_group_id, sort_order) VALUES (${itemId}, ${id}, 0);`,
    );
  return id;
}

describe('working on the menu', { concurrency: false }, () => {
  it('checks the editor locally and focuses the first problem, on a phone in English', async () => {
    addItem('Teh Tarik', 12000, { category: 'Teh', color: 'green' });
    const { context, page } = await openMenu('/menu/items/create', {
      viewport: phone,
      language: 'en',
    });
    await page.getByRole('heading', { name: 'Add item' }).waitFor();
    const posts = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && new URL(request.url()).pathname === '/menu/items')
        posts.push(request);
    });
    const focused = () =>
      page.evaluate(() => document.activeElement?.getAttribute('data-field') ?? '');

    await page.getByRole('button', { name: 'Save item' }).click();
    await page.getByText('Enter the item name.').waitFor();
    await page.getByText('Enter a price.').waitFor();
    assert.equal(await focused(), 'name');

    await page.getByLabel('Item name').fill('Es Teh Lemon');
    await page.getByRole('switch', { name: 'Has variants (e.g. sizes)' }).click();
    await page.getByLabel('Variant name 2').fill('Large');
    await page.getByLabel('Variant price 2').fill('9000');
    await page.getByRole('button', { name: 'Save item' }).click();
    await page.getByText('Fill in the name and price of every variant.').waitFor();
    assert.equal(
      await page.getByText('Enter the item name.').count(),
      0,
      'a fixed field loses its mark',
    );
    assert.match(await focused(), /^variant-.+-name$/);
    assert.equal(posts.length, 0, 'nothing is sent while the form has errors');

    // Removing every row leaves nothing to sell.
    await page.getByRole('button', { name: 'Remove variant Large' }).click();
    await page.getByRole('button', { name: 'Remove variant 1' }).click();
    await page.getByText('Add at least one variant.').waitFor();

    // Turning variants off takes the cheapest price entered when none is typed.
    await page.getByRole('button', { name: 'Add variant' }).click();
    await page.getByLabel('Variant name 1').fill('Regular');
    await page.getByLabel('Variant price 1').fill('7000');
    await page.getByRole('switch', { name: 'Has variants (e.g. sizes)' }).click();
    assert.equal(await page.getByLabel('Price', { exact: true }).inputValue(), '7.000');

    // A file that only claims to be a photo is refused before anything is sent.
    await page.getByTestId('photo-input').setInputFiles({
      name: 'menu.jpg',
      mimeType: 'image/jpeg',
      buffer: Buffer.from('%PDF-1.4 not a photo'),
    });
    await page.getByText('Unsupported photo format.').waitFor();

    await page.getByLabel('Category', { exact: true }).selectOption({ label: 'Teh' });
    await page.getByRole('switch', { name: 'Show at the register' }).click();
    await page.getByRole('button', { name: 'Save item' }).click();
    await page.waitForURL(/\/menu$/);
    assert.equal(
      sql(`SELECT price, is_active, photo_path IS NULL FROM items WHERE name = 'Es Teh Lemon';`),
      '7000|0|1',
    );
    assert.equal(
      sql(
        `SELECT count(*) FROM item_variants v JOIN items i ON i.id = v.item_id WHERE i.name = 'Es Teh Lemon';`,
      ),
      '0',
    );
    await page.locator('li', { hasText: 'Es Teh Lemon' }).getByText('Hidden').waitFor();
    await context.close();
  });

  it('edits an item in place: variants keep their ids, the photo goes, then the item goes', async () => {
    const itemId = addItem('Es Kopi', 20000, { category: 'Kopi Dingin', color: 'violet' });
    sql(
      `UPDATE items SET photo_path = 'menu/lama.jpg' WHERE id = ${itemId};
       INSERT INTO item_variants (item_id, name, price, sort_order) VALUES
         (${itemId}, 'Kecil', 20000, 0), (${itemId}, 'Besar', 26000, 1);`,
    );
    const variants = () =>
      sql(
        `SELECT id, name, price FROM item_variants WHERE item_id = ${itemId} ORDER BY sort_order;`,
      );
    const [small, large] = variants()
      .split('\n')
      .map((line) => line.split('|')[0]);
    const { context, page } = await openMenu(`/menu/items/${itemId}/edit`, { viewport: phone });
    await page.getByRole('heading', { name: 'Ubah item' }).waitFor();
    assert.equal(await page.getByLabel('Nama varian 2').inputValue(), 'Besar');

    await page.getByLabel('Nama item').fill('Es Kopi Susu');
    await page.getByLabel('Harga varian 1').fill('21000');
    await page.getByRole('button', { name: 'Hapus foto' }).click();
    await page.getByRole('button', { name: 'Pilih foto' }).waitFor();
    await page.getByRole('button', { name: 'Simpan item' }).click();
    await page.waitForURL(/\/menu$/);
    await page.getByText('Es Kopi Susu disimpan.').waitFor();
    assert.equal(
      sql(`SELECT name, price, photo_path IS NULL FROM items WHERE id = ${itemId};`),
      'Es Kopi Susu|21000|1',
    );
    assert.equal(variants(), `${small}|Kecil|21000\n${large}|Besar|26000`);

    await page.getByRole('link', { name: 'Es Kopi Susu' }).click();
    await page.getByRole('button', { name: 'Hapus item' }).click();
    const confirm = page.getByRole('dialog', { name: 'Hapus Es Kopi Susu?' });
    await confirm
      .getByText(
        'Item hilang dari menu dan kasir di semua outlet. Pesanan dan laporan lama tetap menyimpan nama item.',
      )
      .waitFor();
    await confirm.getByRole('button', { name: 'Hapus item' }).click();
    await page.waitForURL(/\/menu$/);
    await page.getByText('Es Kopi Susu dihapus dari menu.').waitFor();
    assert.equal(sql(`SELECT count(*) FROM items WHERE id = ${itemId};`), '0');
    await context.close();
  });

  it('keeps the true availability when the switch cannot reach the server', async () => {
    const itemId = addItem('Teh Susu', 14000, { category: 'Teh' });
    const { context, page } = await openMenu(
      '/menu?category=' + sql(`SELECT id FROM categories WHERE name = 'Teh';`),
      {
        language: 'en',
      },
    );
    const row = page.locator(`[data-item="${itemId}"]`);
    const available = row.getByRole('switch', { name: 'Teh Susu available at Kopi Senja' });
    await available.waitFor();
    assert.equal(
      await page.getByRole('button', { name: /^Teh/ }).getAttribute('aria-pressed'),
      'true',
    );
    await context.route('**/sold-out', (route) => route.abort());
    const reloaded = itemsReloaded(page);
    await available.click();
    await page.getByText("Can't reach Bilumo. Check the connection and try again.").waitFor();
    await reloaded;
    await page.waitForFunction(
      (id) =>
        document
          .querySelector(`[data-item="${id}"] [role="switch"]`)
          ?.getAttribute('aria-checked') === 'true',
      itemId,
    );
    assert.equal(sql(`SELECT count(*) FROM sold_out_items WHERE item_id = ${itemId};`), '0');
    await context.close();
  });

  it('reorders categories and deletes only an empty one', async () => {
    addItem('Croissant', 20000, { category: 'Roti', color: 'amber' });
    sql(
      `INSERT INTO categories (business_id, name, color, sort_order, created_at, updated_at)
       SELECT business_id, 'Musiman', 'rose', 99, created_at, updated_at
       FROM users WHERE email = ${quote(owner.email)};`,
    );
    const order = () => sql(`SELECT name FROM categories ORDER BY sort_order, id;`).split('\n');
    const before = order();
    const { context, page } = await openMenu('/menu/categories', { language: 'en' });
    await page.getByText('This is the order categories appear in at the register.').waitFor();

    // The whole order is sent; the server numbers every category afresh.
    const index = before.indexOf('Roti');
    const saved = page.waitForResponse(
      (response) =>
        new URL(response.url()).pathname === '/menu/categories/order' &&
        response.request().method() === 'PUT',
    );
    await page.getByRole('button', { name: 'Move Roti up' }).click();
    await saved;
    const expected = [...before];
    [expected[index - 1], expected[index]] = [expected[index], expected[index - 1]];
    await page.waitForFunction(
      (names) =>
        [...document.querySelectorAll('[data-category] button.font-semibold')]
          .map((node) => node.textContent)
          .join('|') === names.join('|'),
      expected,
    );
    assert.deepEqual(order(), expected);
    assert.deepEqual(
      sql(`SELECT sort_order FROM categories ORDER BY sort_order;`).split('\n').map(Number),
      expected.map((_, position) => position),
    );
    assert.equal(
      await page.getByRole('button', { name: `Move ${expected[0]} up` }).isDisabled(),
      true,
    );

    // A category with items is not deleted; its items are one step away.
    await page.getByRole('button', { name: 'Delete Roti' }).click();
    const stillUsed = page.getByRole('dialog', { name: 'Roti still has items' });
    await stillUsed.getByText('1 item still belongs to this category.', { exact: false }).waitFor();
    await stillUsed.getByRole('button', { name: 'View items' }).click();
    await page.waitForURL(/\/menu\?category=\d+$/);
    assert.equal(
      await page.getByRole('button', { name: /^Roti/ }).getAttribute('aria-pressed'),
      'true',
    );
    await page.getByRole('link', { name: 'Croissant' }).waitFor();
    assert.equal(await page.locator('[data-item]').count(), 1);

    await page.goto('/menu/categories');
    await page.getByRole('button', { name: 'Delete Musiman' }).click();
    const confirm = page.getByRole('dialog', { name: 'Delete category Musiman?' });
    await confirm
      .getByText('This category is empty and will be removed from the register.')
      .waitFor();
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await page.getByText('Category Musiman deleted.').waitFor();
    assert.equal(sql(`SELECT count(*) FROM categories WHERE name = 'Musiman';`), '0');
    await context.close();
  });

  it('edits a group selection rule and deletes it from the items that use it', async () => {
    const itemId = addItem('Roti Bakar', 15000, { category: 'Roti' });
    const groupId = addGroup(
      'Selai',
      [
        ['Cokelat', 0],
        ['Keju', 3000],
      ],
      { min: 1, max: 1, itemId },
    );
    const { context, page } = await openMenu('/menu/modifiers', { viewport: phone });
    const card = page.locator(`[data-group="${groupId}"]`);
    await card.getByText('Dipakai 1 item').waitFor();
    await card.getByText('Gratis').waitFor();
    await card.getByText('+Rp 3.000').waitFor();

    await card.getByRole('button', { name: 'Selai', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Ubah grup' });
    await dialog.getByRole('radio', { name: 'Pilih beberapa' }).click();
    await dialog.getByText('Hingga 2, sesuai jumlah opsi.').waitFor();
    await dialog.getByRole('button', { name: 'Tambah opsi' }).click();
    await dialog.getByLabel('Nama opsi 3').fill('Srikaya');
    await dialog.getByText('Hingga 3, sesuai jumlah opsi.').waitFor();
    await dialog.getByText('Pilih 1–3').waitFor();
    await dialog.getByRole('button', { name: 'Simpan' }).click();
    await page.getByText('Grup pilihan Selai disimpan.').waitFor();
    assert.equal(
      sql(`SELECT min_select, max_select FROM modifier_groups WHERE id = ${groupId};`),
      '1|3',
    );
    assert.equal(
      sql(
        `SELECT group_concat(name, ',') FROM (SELECT name FROM modifier_options WHERE modifier_group_id = ${groupId} ORDER BY sort_order);`,
      ),
      'Cokelat,Keju,Srikaya',
    );

    await card.getByRole('button', { name: 'Hapus Selai' }).click();
    const confirm = page.getByRole('dialog', { name: 'Hapus grup Selai?' });
    await confirm
      .getByText('Grup ini otomatis dilepas dari 1 item. Pesanan lama tetap seperti semula.')
      .waitFor();
    await confirm.getByRole('button', { name: 'Hapus' }).click();
    await page.getByText('Grup pilihan Selai dihapus.').waitFor();
    assert.equal(sql(`SELECT count(*) FROM modifier_groups WHERE id = ${groupId};`), '0');
    assert.equal(sql(`SELECT count(*) FROM items WHERE id = ${itemId};`), '1', 'the item stays');
    await context.close();
  });
});
