# bash completion for korvel-cli
_korvel_cli() {
  local cur prev command word
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="ports scan info set-baud clear read-cards journal"
  local common="--json --lang --trace --no-journal --help --version"
  local settings="4800,n,8,1 4800,e,8,1 9600,n,8,1 9600,e,8,1 19200,n,8,1 19200,e,8,1
    38400,n,8,1 38400,e,8,1 57600,n,8,1 57600,e,8,1 115200,n,8,1 115200,e,8,1"

  case $prev in
    --lang)
      mapfile -t COMPREPLY < <(compgen -W "en gb big5" -- "$cur")
      return ;;
    --assign | --unassign)
      mapfile -t COMPREPLY < <(compgen -W "$(printf 'COM%d ' $(seq 1 16))" -- "$cur")
      return ;;
    --port)
      mapfile -t COMPREPLY < <(compgen -W "$(seq 1 16)" -- "$cur")
      return ;;
    --setting)
      mapfile -t COMPREPLY < <(compgen -W "$settings" -- "$cur")
      return ;;
    --device)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    --serial)
      return ;;
    --count | --seconds | --since)
      return ;;
  esac

  command=
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case " $commands " in *" $word "*) command=$word ;; esac
  done

  local words module="--port --device --setting --serial"
  case $command in
    "") words="$commands $common" ;;
    ports)
      case ${COMP_WORDS[COMP_CWORD - 2]} in
        --assign) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
      esac
      words="--assign --unassign $common" ;;
    scan) words="--no-lock --port --all $common" ;;
    info) words="$module $common" ;;
    set-baud) words="$settings $module $common" ;;
    clear) words="--yes $module $common" ;;
    read-cards) words="--count --seconds $module $common" ;;
    journal) words="--since --serial --csv $common" ;;
    *) words=$common ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -F _korvel_cli korvel-cli
