// The owner's staff screen against the real server: adding, editing, deactivating and inviting.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, newPage, owner, quote, registerOwner, send, sql } from './support.mjs';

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

async function ownerPage(viewport) {
  const opened = await newPage(browser, viewport);
  await opened.page.goto('/login');
  await opened.page.getByLabel('Email', { exact: true }).fill(owner.email);
  await opened.page.locator('input[name="password"]').fill(owner.password);
  await opened.page.getByRole('button', { name: 'Masuk', exact: true }).click();
  await opened.page.waitForURL('**/pos');
  return opened;
}

const toast = (page, text) => page.getByRole('status').filter({ hasText: text }).first();
const row = (page, name) => page.locator(`[data-member="${name}"]`);
const member = (name) =>
  sql(
    `SELECT role, is_active, pin_length, coalesce(email, '-') FROM users WHERE name = ${quote(name)};`,
  );

describe('staff screen', { concurrency: false }, () => {
  it('adds a cashier with a PIN and an outlet, then deactivates and reactivates them', async () => {
    const { context, page } = await ownerPage();
    await page.goto('/staff');
    await page.getByTestId('staff-summary').getByText('1 anggota staf').waitFor();

    await page.getByTestId('staff-add').click();
    const dialog = page.getByRole('dialog', { name: 'Tambah staf' });
    assert.equal(
      await dialog.locator('[data-role-card="cashier"]').getAttribute('aria-checked'),
      'true',
    );
    const outletChip = dialog
      .getByTestId('staff-outlets')
      .getByRole('button', { name: 'Kopi Senja' });
    assert.equal(
      await outletChip.getAttribute('aria-pressed'),
      'true',
      'the active outlet is ticked',
    );
    await dialog.getByTestId('staff-no-sign-in').waitFor();

    // Local checks: nothing is sent while the form is faulty.
    await dialog.getByTestId('staff-save').click();
    await dialog.getByText('Nama wajib diisi.').waitFor();
    await dialog.getByLabel('Nama', { exact: true }).fill('Budi Santoso');
    await outletChip.click();
    const pin = dialog.getByLabel('PIN', { exact: true });
    await pin.pressSequentially('12a');
    assert.equal(await pin.inputValue(), '12', 'letters never reach the PIN');
    await dialog.getByTestId('staff-save').click();
    await dialog.getByText('Pilih minimal satu outlet.').waitFor();
    await dialog.getByText('PIN harus 4–6 angka.').waitFor();
    assert.equal(member('Budi Santoso'), '');

    await outletChip.click();
    await pin.fill('1234567');
    assert.equal(await pin.inputValue(), '123456');
    assert.equal(await pin.getAttribute('type'), 'password');
    await dialog.getByRole('button', { name: 'Tampilkan PIN' }).click();
    assert.equal(await pin.getAttribute('type'), 'text');
    assert.equal(await dialog.getByTestId('staff-no-sign-in').count(), 0);
    await dialog.getByTestId('staff-save').click();
    await toast(page, 'Budi Santoso ditambahkan ke staf.').waitFor();
    await dialog.waitFor({ state: 'detached' });

    const budi = row(page, 'Budi Santoso');
    await budi.getByText('Kasir').waitFor();
    await budi.getByText('Kopi Senja').waitFor();
    await budi.getByTestId('sign-in-chips').getByText('PIN', { exact: true }).waitFor();
    await budi.getByText('Tanpa email').waitFor();
    assert.equal(member('Budi Santoso'), 'cashier|1|6|-');
    assert.equal(
      sql(
        `SELECT count(*) FROM outlet_user JOIN users ON users.id = user_id WHERE users.name = 'Budi Santoso';`,
      ),
      '1',
    );

    await budi.click();
    const edit = page.getByRole('dialog', { name: 'Ubah staf' });
    await edit.getByText('PIN sudah diatur. Kosongkan untuk mempertahankannya.').waitFor();
    await edit.getByTestId('staff-toggle-active').click();
    const confirm = page.getByRole('dialog', { name: 'Nonaktifkan Budi Santoso?' });
    await confirm.getByRole('button', { name: 'Nonaktifkan' }).click();
    await toast(page, 'Budi Santoso dinonaktifkan.').waitFor();
    await edit
      .getByText(
        'Budi Santoso nonaktif dan tidak bisa masuk. Aktifkan kembali dengan tombol di bawah.',
      )
      .waitFor();
    assert.equal(
      await edit.getByTestId('invitation').count(),
      0,
      'no invitations for inactive staff',
    );
    await edit.getByRole('button', { name: 'Batal' }).click();
    await budi.getByText('Nonaktif', { exact: true }).waitFor();
    await page.getByTestId('staff-summary').getByText('1 aktif · 1 nonaktif').waitFor();
    assert.equal(member('Budi Santoso'), 'cashier|0|6|-');

    await budi.click();
    await edit.getByTestId('staff-toggle-active').click();
    await page
      .getByRole('dialog', { name: 'Aktifkan Budi Santoso lagi?' })
      .getByRole('button', { name: 'Aktifkan' })
      .click();
    await toast(page, 'Budi Santoso diaktifkan kembali.').waitFor();
    await edit.getByTestId('invitation').waitFor();
    assert.equal(member('Budi Santoso'), 'cashier|1|6|-');
    await context.close();
  });

  it('shows a PIN locked by wrong guesses on a shared terminal, and unlocks it', async () => {
    const terminal = await ownerPage();
    const paired = await send(terminal.page, 'POST', '/settings/device', {
      outlet_id: 1,
      name: 'Kasir Depan',
    });
    assert.equal(paired.status, 200, paired.text);
    // The terminal shows its lock screen to nobody signed in.
    await send(terminal.page, 'DELETE', '/logout');
    await terminal.page.goto('/login');
    const id = Number(sql(`SELECT id FROM users WHERE name = 'Budi Santoso';`));
    for (let guess = 0; guess < 5; guess++) {
      const answer = await send(terminal.page, 'POST', '/pin-login', {
        user_id: id,
        pin: '000000',
      });
      assert.equal(answer.json?.props?.errors?.pin, 'INVALID_PIN', answer.text);
    }
    await terminal.context.close();

    const { context, page } = await ownerPage();
    await page.goto('/staff');
    await row(page, 'Budi Santoso').getByText('PIN terkunci').waitFor();
    await row(page, 'Budi Santoso').click();
    const edit = page.getByRole('dialog', { name: 'Ubah staf' });
    await edit
      .getByTestId('staff-pin-locked')
      .getByText('Terlalu banyak PIN salah untuk Budi Santoso.')
      .waitFor();
    // The owner vouches for Budi: the lock lifts at once instead of after five minutes.
    await edit.getByRole('button', { name: 'Buka kunci PIN' }).click();
    await toast(page, 'Masuk dengan PIN terbuka lagi untuk Budi Santoso.').waitFor();
    await edit.getByTestId('staff-pin-locked').waitFor({ state: 'detached' });
    await edit.getByRole('button', { name: 'Batal' }).click();
    await row(page, 'Budi Santoso').getByText('PIN terkunci').waitFor({ state: 'detached' });
    await context.close();
  });

  it('removes a PIN with undo, and refuses an e-mail that is taken under the field', async () => {
    const { context, page } = await ownerPage();
    await page.goto('/staff');
    await row(page, 'Budi Santoso').click();
    const edit = page.getByRole('dialog', { name: 'Ubah staf' });
    await edit.getByRole('button', { name: 'Hapus PIN' }).click();
    await edit.getByText('PIN akan dihapus saat Anda menyimpan.').waitFor();
    assert.equal(await edit.getByLabel('PIN', { exact: true }).isDisabled(), true);
    await edit.getByTestId('staff-no-sign-in').waitFor();
    await edit.getByRole('button', { name: 'Urungkan' }).click();
    assert.equal(await edit.getByTestId('staff-no-sign-in').count(), 0);
    await edit.getByRole('button', { name: 'Hapus PIN' }).click();

    await edit.getByLabel('Email', { exact: true }).fill(owner.email.toUpperCase());
    await edit.getByTestId('staff-save').click();
    await edit.getByText('Email itu sudah dipakai.').waitFor();
    assert.equal(member('Budi Santoso'), 'cashier|1|6|-', 'a refused save changes nothing');

    await edit.getByLabel('Email', { exact: true }).fill('  budi@example.com ');
    await edit.getByTestId('staff-save').click();
    await toast(page, 'Data staf disimpan.').waitFor();
    assert.equal(member('Budi Santoso'), 'cashier|1||budi@example.com');
    await context.close();
  });

  it('creates an invitation link to copy and to send by WhatsApp in the member language', async () => {
    const { context, page } = await ownerPage();
    sql(`UPDATE users SET locale = 'en' WHERE name = 'Budi Santoso';`);
    await page.goto('/staff');
    await row(page, 'Budi Santoso').click();
    const edit = page.getByRole('dialog', { name: 'Ubah staf' });
    const invitation = edit.getByTestId('invitation');
    await invitation
      .getByText(
        'Budi Santoso belum punya kata sandi. Kirim tautan agar mereka bisa membuatnya sendiri dan masuk dengan email.',
      )
      .waitFor();
    await invitation.getByRole('button', { name: 'Buat tautan undangan' }).click();
    const link = invitation.getByTestId('invitation-url');
    await link.waitFor();
    const url = await link.inputValue();
    const id = sql(`SELECT id FROM users WHERE name = 'Budi Santoso';`);
    // The origin is this computer's network address (or the configured one without a network).
    assert.match(url, new RegExp(`^http://[^/]+/invite/${id}\\?.*signature=[0-9a-f]{64}`));
    await invitation.getByText('Kirim tautan ini hanya kepada Budi Santoso').waitFor();

    // Plain http on a tablet has no clipboard API: the copy command of the selected field is used.
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
      window.copied = null;
      document.addEventListener('copy', () => {
        const field = document.activeElement;
        window.copied = field.value.slice(field.selectionStart, field.selectionEnd);
      });
    });
    await invitation.getByTestId('invitation-copy').click();
    await invitation.getByTestId('invitation-copy').getByText('Tersalin').waitFor();
    await toast(page, 'Tautan disalin').waitFor();
    assert.equal(await page.evaluate(() => window.copied), url);
    await invitation.getByTestId('invitation-copy').getByText('Salin', { exact: true }).waitFor();

    const whatsapp = new URL(
      await invitation.getByTestId('invitation-whatsapp').getAttribute('href'),
    );
    const message = whatsapp.searchParams.get('text');
    assert.equal(whatsapp.pathname, '/', 'no number: the owner picks the contact');
    assert.match(
      message,
      /^Hi Budi Santoso, you've been invited to join Kopi Senja on Bilumo\.\n\nOpen this link to set your password:\n/,
    );
    assert.ok(message.includes(`\n${url}\n\nThe link is valid until `));

    await edit.getByRole('button', { name: 'Batal' }).click();
    await row(page, 'Budi Santoso').getByText('Undangan belum dipakai').waitFor();
    await row(page, 'Budi Santoso').click();
    await edit
      .getByTestId('invitation')
      .getByRole('button', { name: 'Buat tautan baru' })
      .waitFor();
    await context.close();
  });

  it('locks the own role and offers no deactivation of oneself, in English on a phone', async () => {
    const { context, page } = await ownerPage({ width: 390, height: 844 });
    await send(page, 'PUT', '/locale', { locale: 'en' });
    await page.goto('/staff');
    await page.getByRole('heading', { name: 'Staff', exact: true }).waitFor();
    await row(page, owner.name).getByText('You', { exact: true }).waitFor();
    await row(page, owner.name).click();
    const edit = page.getByRole('dialog', { name: 'Edit staff' });
    await edit.getByText("You can't change your own role.").waitFor();
    for (const role of ['manager', 'cashier', 'kitchen'])
      assert.equal(await edit.locator(`[data-role-card="${role}"]`).isDisabled(), true, role);
    await edit.getByText('Owners can access every outlet.').waitFor();
    assert.equal(await edit.getByTestId('staff-toggle-active').count(), 0);
    await edit.getByRole('button', { name: 'Cancel' }).click();

    // A new owner is sent without outlets even though the chip was ticked before.
    await page.getByTestId('staff-add').click();
    const add = page.getByRole('dialog', { name: 'Add staff' });
    await add.getByLabel('Name', { exact: true }).fill('Rina Owner');
    await add.locator('[data-role-card="owner"]').click();
    await add.getByText('Owners can access every outlet.').waitFor();
    await add.getByLabel('Email', { exact: true }).fill('rina@example.com');
    await add.getByTestId('staff-save').click();
    await toast(page, 'Rina Owner added to the staff.').waitFor();
    await row(page, 'Rina Owner').getByText('All outlets').waitFor();
    await row(page, 'Rina Owner').getByText("Can't sign in yet").waitFor();
    assert.equal(
      sql(
        `SELECT count(*) FROM outlet_user JOIN users ON users.id = user_id WHERE users.name = 'Rina Owner';`,
      ),
      '0',
    );
    await send(page, 'PUT', '/locale', { locale: 'id' });
    await context.close();
  });
});
