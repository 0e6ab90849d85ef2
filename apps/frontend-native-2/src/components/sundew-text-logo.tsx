/** The brand logo of the sign-in screen: the black artwork in the light theme, the white one in the dark. */
export function SundewTextLogo() {
  return (
    <>
      <img src="/brand/sundew_logo_2022_black.svg" alt="sundew logo" className="h-8 dark:hidden" />
      <img src="/brand/sundew_logo_2022-white.svg" alt="sundew logo" className="hidden h-8 dark:block" />
    </>
  );
}
